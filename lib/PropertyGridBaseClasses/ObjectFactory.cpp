/*
 * Turns a class name into a new object in two steps: a fixed table of class informations is
 * searched first, then the toolkit's own registry. The table is the part that keeps the listed
 * classes linked in, so a new property class should get an entry there, along with its header.
 */
#include "PropertyGridBaseClasses/ObjectFactory.h"

#include "Object/ObjectWithReference.h"
#include "PropertyGridBaseClasses/BoolProperty.h"
#include "PropertyGridBaseClasses/ButtonEnumProperty.h"
#include "PropertyGridBaseClasses/ButtonProperty.h"
#include "PropertyGridBaseClasses/CategoryProperty.h"
#include "PropertyGridBaseClasses/ColorProperty.h"
#include "PropertyGridBaseClasses/EditEnumProperty.h"
#include "PropertyGridBaseClasses/EnumProperty.h"
#include "PropertyGridBaseClasses/FileProperty.h"
#include "PropertyGridBaseClasses/FloatProperty.h"
#include "PropertyGridBaseClasses/IntProperty.h"
#include "PropertyGridBaseClasses/IpAddressProperty.h"
#include "PropertyGridBaseClasses/MultiFloatProperty.h"
#include "PropertyGridBaseClasses/MultiIntProperty.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/PropertyGrid.h"
#include "PropertyGridBaseClasses/StringProperty.h"
#include "PropertyGridBaseClasses/UIntProperty.h"
#include "PropertyGridBaseClasses/UniverseProperty.h"

namespace {

// Naming each class here links its class information into every program
// that creates objects by name (a static library drops unreferenced parts).
const wxClassInfo* const kKnownClasses[] = {
    wxCLASSINFO(bxObject),
    wxCLASSINFO(bxObjectWithReference),
    wxCLASSINFO(bxObjectWithProperties),
    wxCLASSINFO(bxPropertyGrid),
    wxCLASSINFO(bxBoolProperty),
    wxCLASSINFO(bxIntProperty),
    wxCLASSINFO(bxUIntProperty),
    wxCLASSINFO(bxFloatProperty),
    wxCLASSINFO(bxStringProperty),
    wxCLASSINFO(bxFileProperty),
    wxCLASSINFO(bxIpAddressProperty),
    wxCLASSINFO(bxColorProperty),
    wxCLASSINFO(bxEnumProperty),
    wxCLASSINFO(bxEditEnumProperty),
    wxCLASSINFO(bxCategoryProperty),
    wxCLASSINFO(bxButtonProperty),
    wxCLASSINFO(bxButtonEnumProperty),
    wxCLASSINFO(bxMultiIntProperty),
    wxCLASSINFO(bxMultiFloatProperty),
    wxCLASSINFO(bxUniverseProperty),
};

}  // namespace

wxObject* bxCreateObject(const wxString& className)
{
    // The comparison is case-sensitive and takes the whole name. A listed class is created from
    // its own entry, without a search of the registry; the result is null if that class has no
    // default constructor registered with its class information.
    for (const wxClassInfo* info : kKnownClasses)
        if (className == info->GetClassName())
            return info->CreateObject();
    // Classes outside the table can still be found here if they are linked in and registered as
    // dynamic; an unknown name gives null.
    return wxCreateDynamicObject(className);
}
