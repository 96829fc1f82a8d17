// The common base of every model object: pools, objects with properties and
// properties. It adds nothing to wxObject but its run-time class information,
// so that model objects can be created by class name.
#pragma once

#include <wx/list.h>
#include <wx/object.h>

class bxObject : public wxObject {
public:
    bxObject() = default;
    ~bxObject() override = default;

private:
    wxDECLARE_DYNAMIC_CLASS(bxObject);
};

// A non-owning list of model objects, in insertion order.
WX_DECLARE_LIST(bxObject, bxObjectList);
