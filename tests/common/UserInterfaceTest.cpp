// The toolkit's user interface: the firmware file dialog carries the number
// of devices updated at once and the firmware expected after the update.
#include "common/endpoint/UserInterface.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

// Lets the firmware dialog open for real (its extra control is made as it
// opens), then looks at the extra control, chooses 5 there and ends the
// dialog with OK.
class FirmwareDialogAnswer : public wxModalDialogHook {
public:
    FirmwareDialogAnswer()
    {
        Register();
        m_Timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Answer(); });
    }
    ~FirmwareDialogAnswer() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        m_Dialog = dynamic_cast<wxFileDialog*>(dialog);
        if (!m_Dialog)
            return wxID_CANCEL;
        m_Timer.StartOnce(300);
        return wxID_NONE;  // shown
    }
    void Exit(wxDialog*) override {}

    std::vector<wxString> labels;
    int proposed = 0;
    std::pair<int, int> range;
    wxString proposedFirmware;

private:
    void Answer()
    {
        if (wxWindow* extra = m_Dialog->GetExtraControl()) {
            for (wxWindow* child : extra->GetChildren())
                if (auto* label = dynamic_cast<wxStaticText*>(child))
                    labels.push_back(label->GetLabel());
            if (auto* spin = dynamic_cast<wxSpinCtrl*>(extra->FindWindow("parallel"))) {
                proposed = spin->GetValue();
                range = {spin->GetMin(), spin->GetMax()};
                spin->SetValue(5);
            }
            if (auto* text = dynamic_cast<wxTextCtrl*>(extra->FindWindow("expected_firmware"))) {
                proposedFirmware = text->GetValue();
                text->SetValue("  2.5.1 ");
            }
        }
        m_Dialog->EndModal(wxID_OK);
    }

    wxFileDialog* m_Dialog = nullptr;
    wxTimer m_Timer;
};

TEST(ToolkitUserInterfaceTest, FirmwareDialogOffersDevicesAtOnceAndTheFirmwareExpectedAfterwards)
{
    FirmwareDialogAnswer answer;
    int parallel = 3;
    wxString expected = "2.4";
    bxGetUserInterface().ChooseFirmwareFile(nullptr, "Select new Firmware", wxString(), "Firmware (*dfu)|*dfu",
                                            wxFD_OPEN, "filedlg", parallel, expected);
    EXPECT_EQ(answer.labels, (std::vector<wxString>{"Devices updated at once", "Firmware after the update"}));
    EXPECT_EQ(answer.proposed, 3);
    EXPECT_EQ(answer.range, std::make_pair(1, 64));
    EXPECT_EQ(answer.proposedFirmware, "2.4");
    EXPECT_EQ(parallel, 5);
    EXPECT_EQ(expected, "2.5.1");  // without the spaces around it
}

}  // namespace
