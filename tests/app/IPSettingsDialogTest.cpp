// The Set IP dialog: its controls, which of them the mode enables, and how
// the address fields are read.
#include "app/IPSettingsDialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Checks how the Set IP dialog reads addresses and enables its controls, without showing it.
// ParseAddress is called directly; the other tests build a dialog through Make, act on it with
// ChooseMode and read its fields and getters. Make hands over hostAddress and hostMask, so a test
// sets them before that call. Make also overwrites the shared dialog pointer, so a test that
// builds several dialogs destroys the earlier ones itself. Addresses are packed with the first
// part in the top byte: Ip(192, 168, 1, 20) is 0xC0A80114.
uint32_t Ip(int a, int b, int c, int d) { return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d); }

TEST(DottedAddressTest, ReadsFourPartsOfZeroTo255)
{
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"192.168.1.20", Ip(192, 168, 1, 20)},
        {" 192.168.1.20", Ip(192, 168, 1, 20)},   // leading blank skipped
        {"10.0.0.5.", Ip(10, 0, 0, 5)},            // a trailing dot leaves nothing behind it
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"+1.2.3.4", Ip(1, 2, 3, 4)},
        {"1.2.3.4x", Ip(1, 2, 3, 4)},              // reading stops at the first non-digit
        {"1. 2.\t3. 4", Ip(1, 2, 3, 4)},
        {"1..3.4", Ip(1, 0, 3, 4)},                // a part without digits reads as 0
        {"a.b.c.d", 0},
        {"192.168.1", 0},
        {"192.168.1.2.3", 0},
        {"1.2.3.4..", 0},                          // five parts
        {"192.168.1.256", 0},
        {"192.168.-1.20", 0},
        {"1.2.3.99999999999999999999", 0},         // no wrap-around into range
        {"", 0},
        {".", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bxIPSettingsDialog::ParseAddress(c.text), c.expected) << '"' << c.text << '"';
}

class IPSettingsDialogTest : public testing::Test {
protected:
    ~IPSettingsDialogTest() override
    {
        if (dialog)
            dialog->Destroy();
    }

    bxIPSettingsDialog* Make(uint32_t address, uint32_t mask, uint32_t gateway)
    {
        dialog = new bxIPSettingsDialog(nullptr, -1, address, mask, gateway, "Set IP");
        dialog->OfferHostNetwork(hostAddress, hostMask);
        return dialog;
    }

    // SetSelection on a radio box sends no event, so the event a click would cause is built by
    // hand. As a command event it travels from the box up to the dialog, and ProcessEvent returns
    // after the handlers have run, so the new state can be checked at once.
    void ChooseMode(int mode)
    {
        dialog->GetModeBox()->SetSelection(mode);
        wxCommandEvent event(wxEVT_RADIOBOX, bxIPSettingsDialog::ID_MODE);
        event.SetInt(mode);
        event.SetEventObject(dialog->GetModeBox());
        dialog->GetModeBox()->GetEventHandler()->ProcessEvent(event);
    }

    // Address field, mask field and the two labels that go with them.
    std::vector<bool> StaticControlsEnabled()
    {
        return {dialog->GetAddressField()->IsEnabled(), dialog->GetMaskField()->IsEnabled(),
                dialog->FindWindow(bxIPSettingsDialog::ID_ADDRESS_LABEL)->IsEnabled(),
                dialog->FindWindow(bxIPSettingsDialog::ID_MASK_LABEL)->IsEnabled()};
    }

    bxIPSettingsDialog* dialog = nullptr;
    uint32_t hostAddress = 0;  // the network Make offers
    uint32_t hostMask = 0;
};

TEST_F(IPSettingsDialogTest, ShowsTheValuesItWasGivenInItsControls)
{
    Make(Ip(192, 168, 1, 20), Ip(255, 255, 255, 0), Ip(192, 168, 1, 1));
    EXPECT_EQ(dialog->GetTitle(), "Set IP");
    wxRadioBox* mode = dialog->GetModeBox();
    // Ids are written as plain numbers here, so renumbering the dialog's constants fails this
    // test.
    EXPECT_EQ(mode->GetId(), 6000);
    EXPECT_EQ(mode->GetLabel(), "IP Mode");
    ASSERT_EQ(mode->GetCount(), 2u);
    EXPECT_EQ(mode->GetString(0), "Dynamic");
    EXPECT_EQ(mode->GetString(1), "Static");
    EXPECT_EQ(mode->GetSelection(), 1);

    EXPECT_EQ(dialog->FindWindow(6001)->GetLabel(), "IP Address");
    EXPECT_EQ(dialog->FindWindow(6002)->GetLabel(), "Network Mask");
    EXPECT_EQ(dialog->FindWindow(6003), dialog->GetAddressField());
    // The mask and gateway fields share id 6004. FindWindow returns the first match, so this holds
    // only while the mask field comes before the gateway field among the children.
    EXPECT_EQ(dialog->FindWindow(6004), dialog->GetMaskField());
    EXPECT_EQ(dialog->GetGatewayField()->GetId(), 6004);
    EXPECT_EQ(dialog->GetAddressField()->GetValue(), "192.168.1.20");
    EXPECT_EQ(dialog->GetMaskField()->GetValue(), "255.255.255.0");
    EXPECT_EQ(dialog->GetGatewayField()->GetValue(), "192.168.1.1");
    EXPECT_NE(dialog->FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dialog->FindWindow(wxID_CANCEL), nullptr);

    // The gateway's label is the second control with id 6002.
    wxWindow* gatewayLabel = nullptr;
    for (wxWindow* child : dialog->GetChildren())
        if (child->GetId() == 6002 && child->GetLabel() == "Gateway")
            gatewayLabel = child;
    EXPECT_NE(gatewayLabel, nullptr);
}

TEST_F(IPSettingsDialogTest, OkWithoutEditingGivesBackExactlyTheValuesGiven)
{
    const uint32_t values[][3] = {{Ip(192, 168, 1, 20), Ip(255, 255, 255, 0), Ip(192, 168, 1, 1)},
                                  {Ip(10, 0, 0, 5), Ip(255, 0, 0, 0), 0},
                                  {0, 0, Ip(172, 16, 0, 1)},
                                  {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
    for (const auto& v : values) {
        Make(v[0], v[1], v[2]);
        // The mode follows from the address alone: the third row has a gateway but address 0, and
        // so starts as Dynamic.
        EXPECT_EQ(dialog->GetMode(), v[0] != 0 ? 1 : 0);
        EXPECT_EQ(dialog->GetAddress(), v[0]);
        EXPECT_EQ(dialog->GetMask(), v[1]);
        EXPECT_EQ(dialog->GetGateway(), v[2]);
        // The pointer is cleared as well, so that the fixture's destructor does not destroy the
        // last dialog a second time.
        dialog->Destroy();
        dialog = nullptr;
    }
}

TEST_F(IPSettingsDialogTest, DynamicDisablesAddressAndMaskButNotTheGateway)
{
    Make(0, 0, Ip(192, 168, 1, 1));
    EXPECT_EQ(dialog->GetMode(), 0);
    EXPECT_EQ(StaticControlsEnabled(), std::vector<bool>(4, false));
    EXPECT_TRUE(dialog->GetGatewayField()->IsEnabled());

    // The first state came from building the dialog; from here on the event handler has to produce
    // it, in both directions.
    ChooseMode(1);
    EXPECT_EQ(StaticControlsEnabled(), std::vector<bool>(4, true));
    ChooseMode(0);
    EXPECT_EQ(StaticControlsEnabled(), std::vector<bool>(4, false));
    EXPECT_TRUE(dialog->GetGatewayField()->IsEnabled());
}

TEST_F(IPSettingsDialogTest, SwitchingToStaticOffersTheHostNetworkOnlyForEmptyFields)
{
    hostAddress = Ip(192, 168, 1, 10);
    hostMask = Ip(255, 255, 255, 0);
    Make(0, 0, 0);
    ChooseMode(1);
    EXPECT_EQ(dialog->GetAddressField()->GetValue(), "192.168.1.");
    EXPECT_EQ(dialog->GetAddress(), 0u) << "an address left incomplete reads as 0 and is refused";
    EXPECT_EQ(dialog->GetMaskField()->GetValue(), "255.255.255.0");
    dialog->Destroy();

    hostAddress = Ip(10, 1, 0, 3);
    hostMask = Ip(255, 0, 0, 0);
    Make(0, 0, 0);
    ChooseMode(1);
    EXPECT_EQ(dialog->GetAddressField()->GetValue(), "10.");
    dialog->Destroy();

    // A device with a static address keeps what it reported.
    Make(Ip(172, 16, 5, 5), Ip(255, 255, 0, 0), 0);
    // The 10.x host network is still on offer here, so this round trip would show it if switching
    // modes emptied or replaced filled fields.
    ChooseMode(0);
    ChooseMode(1);
    EXPECT_EQ(dialog->GetAddressField()->GetValue(), "172.16.5.5");
    EXPECT_EQ(dialog->GetMaskField()->GetValue(), "255.255.0.0");
    dialog->Destroy();

    // Without a known host network there is nothing to offer.
    hostAddress = 0;
    hostMask = 0;
    Make(0, 0, 0);
    ChooseMode(1);
    EXPECT_EQ(dialog->GetAddressField()->GetValue(), "0.0.0.0");
}

}  // namespace
