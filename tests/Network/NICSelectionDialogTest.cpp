// The interface selection dialog: which adapters it offers and how, the
// rebuild on showing, and what closing it tells the parent window.
#include "FakeAdapters.h"
#include "Network/NICSelectionDialog.h"
#include "Network/UsableInterfaces.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>

#include <memory>

namespace {

using nfutest::FakeAdapter;
using nfutest::FakeAdapters;

// The first number goes into the top byte: Ip(192, 168, 1, 10) is 0xC0A8010A. The dialog's getters
// are compared in this order, the reverse of bxEncodeAdapterAddress, which puts the first number
// in the lowest byte.
uint32_t Ip(int a, int b, int c, int d) { return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d); }

const FakeAdapter kEthernet{"Ethernet Adapter", "192.168.1.10", "255.255.255.0"};
const FakeAdapter kWifi{"Wifi", "10.20.30.40", "255.255.0.0"};
const FakeAdapter kLinkLocal{"Link Local", "169.254.3.4", "255.255.0.0"};
const FakeAdapter kNoAddress{"Unplugged", "0.0.0.0", "0.0.0.0"};
const FakeAdapter kLoopback{"Loopback", "127.0.0.1", "255.0.0.0"};
const FakeAdapter kMulticast{"Multicast", "224.0.0.5", "240.0.0.0"};
const FakeAdapter kReserved{"Reserved", "240.1.2.3", "255.0.0.0"};

const char* const kEthernetLabel = "Ethernet Adapter (IP: 192.168.1.10, Broadcast Addr.: 192.168.1.255)";
const char* const kWifiLabel = "Wifi (IP: 10.20.30.40, Broadcast Addr.: 10.20.255.255)";
const char* const kLinkLocalLabel = "Link Local (IP: 169.254.3.4, Broadcast Addr.: 169.254.255.255)";

// The main window's part: counts the events and reads the choice as it arrives.
class ParentWindow : public wxFrame {
public:
    ParentWindow() : wxFrame(nullptr, wxID_ANY, "parent")
    {
        // The getters are read inside the handler, so the tests also prove that the dialog has
        // taken over the new choice before it sends the event. The cast needs the event object to
        // be the dialog itself.
        Bind(bxEVT_INTERFACE_SELECTED, [this](wxCommandEvent& event) {
            ++events;
            lastId = event.GetId();
            auto* dialog = static_cast<bxNICSelectionDialog*>(event.GetEventObject());
            address = dialog->GetSelectedAddress();
            broadcast = dialog->GetSelectedBroadcast();
        });
    }
    int events = 0;
    int lastId = 0;
    uint32_t address = 0;
    uint32_t broadcast = 0;
};

// The fake adapters are a member, so they are installed before a test makes its dialog and are
// removed only after TearDown has run.
class NICSelectionDialogTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The dialog goes before the parent it was created under. wxWidgets top-level windows are
        // given up through Destroy, not delete.
        if (dialog)
            dialog->Destroy();
        parent->Destroy();
    }

    bxNICSelectionDialog* Make(std::vector<FakeAdapter> list)
    {
        // The list must be in place before the constructor runs, because the dialog already
        // queries the adapters there: tests read its entries without calling Show.
        adapters.Set(std::move(list));
        dialog = new bxNICSelectionDialog(parent, "Select Interface");
        return dialog;
    }

    FakeAdapters adapters;
    ParentWindow* parent = new ParentWindow;
    bxNICSelectionDialog* dialog = nullptr;
};

TEST_F(NICSelectionDialogTest, OffersUsableAdaptersWithTheirBroadcastAddresses)
{
    // Capturing starts before the dialog is made, since construction prints the line. Exactly one
    // line is expected, so a second refresh during construction would fail here.
    testing::internal::CaptureStdout();
    // Usable and unusable adapters alternate on purpose. Positions 1, 3, 5 and 6 of this list must
    // become radio entries 0 to 3, which fails if a skipped adapter shifts a label or an address.
    Make({kLoopback, kEthernet, kMulticast, kWifi, kReserved, kLinkLocal, kNoAddress});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Update Network Interfaces\n");

    EXPECT_EQ(dialog->GetInterfaceCount(), 4);
    wxRadioBox* box = dialog->GetChoiceBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetCount(), 4u);
    EXPECT_EQ(box->GetString(0), kEthernetLabel);
    EXPECT_EQ(box->GetString(1), kWifiLabel);
    EXPECT_EQ(box->GetString(2), kLinkLocalLabel);
    // No address: the broadcast address is NOT mask.
    EXPECT_EQ(box->GetString(3), "Unplugged (IP: 0.0.0.0, Broadcast Addr.: 255.255.255.255)");
    EXPECT_FALSE(dialog->GetNoAdapterText()->IsShown());

    // The first usable interface is selected from the start.
    EXPECT_EQ(dialog->GetSelectedAddress(), Ip(192, 168, 1, 10));
    EXPECT_EQ(dialog->GetSelectedBroadcast(), Ip(192, 168, 1, 255));
}

TEST_F(NICSelectionDialogTest, WindowAndControlsCarryTheirNamesAndIds)
{
    Make({kEthernet});
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_EQ(dialog->GetTitle(), "Select Interface");
    EXPECT_EQ(dialog->GetSize(), wxSize(600, 500));
    EXPECT_TRUE(dialog->HasFlag(wxCLOSE_BOX));
    wxRadioBox* box = dialog->GetChoiceBox();
    EXPECT_EQ(box->GetId(), 1);
    EXPECT_EQ(box->GetName(), "radioBox");
    EXPECT_EQ(box->GetLabel(), "Network Interface Options");
    EXPECT_EQ(box->GetParent()->GetName(), "panel");
    EXPECT_EQ(dialog->GetNoAdapterText()->GetName(), "staticText");
    EXPECT_EQ(dialog->GetNoAdapterText()->GetLabel(), "No network adapters connected.");
}

TEST_F(NICSelectionDialogTest, ClosingSendsTheChoiceToTheParentOnlyThen)
{
    Make({kEthernet, kWifi});
    // SetSelection moves the radio button without sending a wxWidgets command event, so only the
    // state of the box changes here.
    dialog->GetChoiceBox()->SetSelection(1);
    EXPECT_EQ(dialog->GetSelectedAddress(), Ip(192, 168, 1, 10)) << "a click alone changes nothing";

    dialog->Close();
    EXPECT_EQ(parent->events, 1);
    // -1 is the value of wxID_ANY.
    EXPECT_EQ(parent->lastId, -1);
    EXPECT_EQ(parent->address, Ip(10, 20, 30, 40));
    EXPECT_EQ(parent->broadcast, Ip(10, 20, 255, 255));
    // Closing hides the dialog and does not destroy it, which is why its getters still work and it
    // can be shown again.
    EXPECT_FALSE(dialog->IsShown());
}

TEST_F(NICSelectionDialogTest, ShowingAgainKeepsTheSelectedLabelOrFallsBackToTheFirst)
{
    Make({kEthernet, kWifi, kLinkLocal});
    dialog->GetChoiceBox()->SetSelection(1);

    adapters.Set({kLinkLocal, kWifi});  // Ethernet went away, the order changed
    dialog->Show();
    ASSERT_EQ(dialog->GetChoiceBox()->GetCount(), 2u);
    EXPECT_EQ(dialog->GetChoiceBox()->GetStringSelection(), kWifiLabel);
    EXPECT_EQ(dialog->GetSelectedAddress(), Ip(192, 168, 1, 10)) << "changes only when closed";

    // The dialog is still shown at this point, so this Show call must rebuild the list even
    // without a Close in between.
    adapters.Set({kEthernet, kLinkLocal});  // the selected one went away
    dialog->Show();
    EXPECT_EQ(dialog->GetChoiceBox()->GetSelection(), 0);
    dialog->Close();
    EXPECT_EQ(parent->address, Ip(192, 168, 1, 10));
    // Two calls of Show and one Close give one event: rebuilding the list reports nothing to the
    // parent.
    EXPECT_EQ(parent->events, 1);
}

TEST_F(NICSelectionDialogTest, WithoutUsableAdaptersItSaysSoAndSendsNothing)
{
    Make({kLoopback});
    EXPECT_EQ(dialog->GetInterfaceCount(), 0);
    // The box is null, not empty, when there is nothing to offer, so callers have to test the
    // pointer before using it.
    EXPECT_EQ(dialog->GetChoiceBox(), nullptr);
    EXPECT_TRUE(dialog->GetNoAdapterText()->IsShown());
    dialog->Close();
    EXPECT_EQ(parent->events, 0);
    EXPECT_EQ(dialog->GetSelectedAddress(), 0u);
}

// The box is fetched anew after each Show, because a rebuild can remove it or bring it into being;
// a pointer kept from before may no longer be valid.
TEST_F(NICSelectionDialogTest, AdaptersComingAndGoingSwapTheRadioBoxAndTheNotice)
{
    Make({});
    adapters.Set({kWifi});
    dialog->Show();
    ASSERT_NE(dialog->GetChoiceBox(), nullptr);
    EXPECT_EQ(dialog->GetChoiceBox()->GetSelection(), 0);
    EXPECT_FALSE(dialog->GetNoAdapterText()->IsShown());
    dialog->Close();
    EXPECT_EQ(parent->events, 1);
    EXPECT_EQ(parent->address, Ip(10, 20, 30, 40));

    adapters.Set({});
    dialog->Show();
    EXPECT_EQ(dialog->GetChoiceBox(), nullptr);
    EXPECT_TRUE(dialog->GetNoAdapterText()->IsShown());
    dialog->Close();
    EXPECT_EQ(parent->events, 1) << "nothing to choose: no event";
    EXPECT_EQ(dialog->GetSelectedAddress(), Ip(10, 20, 30, 40)) << "the previous choice stays";
}

TEST(UsableInterfacesTest, KeepsOnlyTheFirstTenAdaptersAsked)
{
    std::vector<FakeAdapter> many;
    for (int i = 1; i <= 12; ++i)
        many.push_back({wxString::Format("eth%d", i), wxString::Format("10.0.%d.1", i), "255.255.255.0"});
    // The fake fills as many slots as the caller's capacity allows, so the limit of ten checked
    // below comes from the capacity Refresh passes, not from the fake.
    FakeAdapters adapters(many);
    bxUsableInterfaces interfaces;
    interfaces.Refresh();
    EXPECT_EQ(interfaces.GetDescriptions().size(), 10u);
    ASSERT_EQ(interfaces.GetCount(), 10u);
    EXPECT_EQ(interfaces.Get(9).broadcastText, "10.0.10.255");
}

}  // namespace
