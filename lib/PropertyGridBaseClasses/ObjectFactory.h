// Creation of model objects and properties by their class name (as stored
// with them), through the toolkit's run-time class information.
#pragma once

#include <wx/object.h>
#include <wx/string.h>

// A new default-constructed object of the named class, or null when no such
// class is known. Every class of the object model and the property framework
// is known here, whether or not the program uses it elsewhere.
wxObject* bxCreateObject(const wxString& className);
