/*
 * Defines the run-time class information of bxObject and the code of bxObjectList.
 */
#include "Object/Object.h"

#include <wx/listimpl.cpp>

wxIMPLEMENT_DYNAMIC_CLASS(bxObject, wxObject);

WX_DEFINE_LIST(bxObjectList);
