// An object with a property of every type, in three categories, for the
// fuzz targets that read outside data into it; and the answering of the
// message boxes with which out-of-range numbers are refused.
#pragma once

#include "PropertyGridBaseClasses/BoolProperty.h"
#include "PropertyGridBaseClasses/CategoryProperty.h"
#include "PropertyGridBaseClasses/ColorProperty.h"
#include "PropertyGridBaseClasses/EditEnumProperty.h"
#include "PropertyGridBaseClasses/EnumProperty.h"
#include "PropertyGridBaseClasses/FileProperty.h"
#include "PropertyGridBaseClasses/FloatProperty.h"
#include "PropertyGridBaseClasses/IntProperty.h"
#include "PropertyGridBaseClasses/IpAddressProperty.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/StringProperty.h"
#include "PropertyGridBaseClasses/UIntProperty.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>

namespace nfufuzz {

// Answers every modal dialog at once while it exists.
class AnswerEveryDialog : public wxModalDialogHook {
public:
    // The hook works only between these two calls, so the object has to be alive whenever a
    // property may open a message box; the targets keep it in a static.
    AnswerEveryDialog() { Register(); }
    ~AnswerEveryDialog() override { Unregister(); }

protected:
    // Any result other than wxID_NONE keeps the dialog from being shown and becomes what ShowModal
    // returns, so nothing waits for a user.
    int Enter(wxDialog*) override { return wxID_OK; }
    void Exit(wxDialog*) override {}
};

// "Auto" stands at index 2 but has the value 7, so code that confuses index and value gives a
// different result for it.
inline wxPGChoices ThreeChoices()
{
    wxPGChoices choices;
    choices.Add("Off", 0);
    choices.Add("On", 1);
    choices.Add("Auto", 7);
    return choices;
}

// Like any object that registers its own members by address, this one must not be copied or moved
// after construction.
class EveryProperty : public bxObjectWithProperties {
public:
    // Some labels hold spaces, brackets or an ampersand, which cannot appear in an XML name, so
    // saving and loading has to cope with them.
    EveryProperty()
        : m_Generic(this, "Generic"),
          m_Name(this, "Name", wxPG_LABEL, 0x41, "-"),
          m_Limited(this, "Limited", wxPG_LABEL, 0, "abc"),
          m_Platform(this, "Platform", wxPG_LABEL, 0x03, 0),
          m_Level(this, "Level (dB)", wxPG_LABEL, 0, -3),
          m_Settings(this, "Settings & more"),
          m_On(this, "On"),
          m_Gain(this, "Gain", wxPG_LABEL, 0, 1.5f),
          m_File(this, "File"),
          m_Address(this, "IP Address", wxPG_LABEL, 0, "10.0.0.1"),
          m_Colour(this, "Colour"),
          m_Mode(this, "Mode", wxPG_LABEL, 0, ThreeChoices(), 1),
          m_Rate(this, "Rate", wxPG_LABEL, 0, ThreeChoices(), 2),
          m_RateNumber(this, "Rate Number", wxPG_LABEL, 0, ThreeChoices(), 0),
          m_Hidden(this, "Hidden"),
          m_Secret(this, "Secret", wxPG_LABEL, 0x1010, "s")
    {
        m_Limited.SetMaxLength(8);
        // The default of -3 lies inside this range; numbers read from outside may not.
        m_Level.SetRange(-100, 100);
        // Sets this property apart from m_Rate, which has the same choices, so both settings are
        // covered.
        m_RateNumber.SetNumericRecord(true);
        m_File.SetBaseDirectory(&m_BaseDirectory);
        // The order matters for reading the list: each category is added ahead of the properties
        // that follow it. The element type is spelled out because the addresses are of different
        // classes.
        for (bxProperty* property : std::initializer_list<bxProperty*>{
                 &m_Generic, &m_Name, &m_Limited, &m_Platform, &m_Level, &m_Settings, &m_On, &m_Gain, &m_File,
                 &m_Address, &m_Colour, &m_Mode, &m_Rate, &m_RateNumber, &m_Hidden, &m_Secret})
            AddProperty(property);
        SetXmlElementName("Every");
    }

    // The enumeration needs an owner that names its choices.
    void UpdateChoices(bxProperty*, wxPGChoices& choices) override { choices = ThreeChoices(); }

    // m_File is given this string's address, so it is declared first: it is built before the
    // properties and destroyed after them.
    wxString m_BaseDirectory = "/base/dir";
    bxCategoryProperty m_Generic;
    bxStringProperty m_Name;
    bxStringProperty m_Limited;
    bxUIntProperty m_Platform;
    bxIntProperty m_Level;
    bxCategoryProperty m_Settings;
    bxBoolProperty m_On;
    bxFloatProperty m_Gain;
    bxFileProperty m_File;
    bxIpAddressProperty m_Address;
    bxColorProperty m_Colour;
    bxEnumProperty m_Mode;
    bxEditEnumProperty m_Rate;
    bxEditEnumProperty m_RateNumber;
    bxCategoryProperty m_Hidden;
    bxStringProperty m_Secret;
};

}  // namespace nfufuzz
