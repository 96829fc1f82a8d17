/*
 * Remembers a choice between one adapter and all of them, process-wide and, through the
 * configuration object, beyond the process. The radio box is the working state: the constructor
 * turns the stored name into a selection, and closing turns the selection into the process-wide
 * name and broadcast set and stores the name. Constructing the dialog does not fill the set;
 * UpdateInterfaceSet or SaveSettings has to run first.
 */
#include "Network/SettingsDialog.h"

#include <wx/confbase.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

const char* const bxSettingsDialog::kConfigKey = "NetworkInterface";
const char* const bxSettingsDialog::kAllInterfaces = "All";

namespace {

const wxColour kForeground(30, 30, 30);
const wxColour kBackground(150, 150, 150);

// One name for the whole process, shared by all dialog objects and still readable after they are
// gone.
wxString& ChosenInterfaceName()
{
    static wxString name = bxSettingsDialog::kAllInterfaces;
    return name;
}

wxArrayString& ChosenInterfaceSet()
{
    static wxArrayString set;
    return set;
}

}  // namespace

bxSettingsDialog::bxSettingsDialog(wxWindow* parent, const wxString& title, wxConfigBase* config)
    : bxInterfaceDialogBase(parent, title), m_Config(config)
{
    SetForegroundColour(kForeground);
    SetBackgroundColour(kBackground);
    m_Panel->SetBackgroundColour(kBackground);
    m_RadioBox = CreateColouredChoiceBox();
    m_PanelSizer->Add(m_RadioBox, 0, wxEXPAND | wxALL, 5);
    FinishLayout();

    // The stored entry is selected first because the rebuild carries the selection over by its
    // label; the other way round the rebuild would have no stored choice to keep.
    SelectStoredInterface();
    RebuildChoices();
    Bind(wxEVT_CLOSE_WINDOW, &bxSettingsDialog::OnClose, this);
}

// "Use all network interfaces" first, then the usable interfaces.
wxRadioBox* bxSettingsDialog::CreateColouredChoiceBox()
{
    wxArrayString choices = m_Interfaces.GetLabels();
    choices.Insert(_("Use all network interfaces"), 0);
    wxRadioBox* box = CreateChoiceBox(choices);
    box->SetBackgroundColour(kBackground);
    return box;
}

// Entry 0 is "Use all network interfaces"; entry i + 1 is usable interface i.
// The stored name is matched against the usable interfaces themselves, so an
// adapter that cannot be used (and has no entry) never shifts the choice.
void bxSettingsDialog::SelectStoredInterface()
{
    wxString stored = kAllInterfaces;
    if (m_Config)
        stored = m_Config->Read(kConfigKey, wxString(kAllInterfaces));
    // A stored adapter that is not usable now gives -1, just as "All" does, and so selects entry
    // 0. Usable interface 2 becomes entry 3.
    const int index = stored == kAllInterfaces ? -1 : m_Interfaces.FindDescription(stored);
    m_RadioBox->SetSelection(index + 1);
}

void bxSettingsDialog::RebuildChoices()
{
    RefreshAdapters();
    wxRadioBox* newBox = CreateColouredChoiceBox();
    ReplaceChoiceBox(m_RadioBox, newBox);
    m_RadioBox = newBox;
    m_Panel->Layout();
}

void bxSettingsDialog::UpdateInterfaceSet()
{
    wxArrayString& set = ChosenInterfaceSet();
    set.clear();
    const int selection = m_RadioBox->GetSelection();
    if (selection == 0) {
        for (size_t i = 0; i < m_Interfaces.GetCount(); ++i)
            if (set.Index(m_Interfaces.Get(i).broadcastText) == wxNOT_FOUND)
                set.push_back(m_Interfaces.Get(i).broadcastText);
    } else if (selection > 0 && static_cast<size_t>(selection) <= m_Interfaces.GetCount()) {
        // Entry 0 has no interface, so the index drops by one here and the bound above includes
        // the count: with 3 interfaces, entry 3 reads interface 2.
        set.push_back(m_Interfaces.Get(selection - 1).broadcastText);
    }
}

void bxSettingsDialog::SaveSettings(wxConfigBase* config)
{
    UpdateInterfaceSet();
    const int selection = m_RadioBox->GetSelection();
    if (selection > 0 && static_cast<size_t>(selection) <= m_Interfaces.GetCount())
        ChosenInterfaceName() = m_Interfaces.Get(selection - 1).description;
    else
        ChosenInterfaceName() = kAllInterfaces;
    // Without a configuration object the choice still takes effect in this process; only storing
    // it is skipped.
    if (config) {
        config->Write(kConfigKey, ChosenInterfaceName());
        config->Flush();
    }
}

const wxString& bxSettingsDialog::GetInterfaceName() { return ChosenInterfaceName(); }

const wxArrayString& bxSettingsDialog::GetInterfaceSet() { return ChosenInterfaceSet(); }

void bxSettingsDialog::OnClose(wxCloseEvent& event)
{
    SaveSettings(m_Config);
    event.Skip();
}
