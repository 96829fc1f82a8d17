// The persistent interface choice: what it reads and stores under
// "NetworkInterface", and the process-wide interface set it leaves behind.
#include "FakeAdapters.h"
#include "Network/SettingsDialog.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/radiobox.h>

#include <memory>

namespace {

using nfutest::FakeAdapter;
using nfutest::FakeAdapters;

const FakeAdapter kLoopback{"Loopback", "127.0.0.1", "255.0.0.0"};
const FakeAdapter kEthernet{"Ethernet Adapter", "192.168.1.10", "255.255.255.0"};
const FakeAdapter kSecondOnSameNet{"USB Ethernet", "192.168.1.77", "255.255.255.0"};
const FakeAdapter kWifi{"Wifi", "10.20.30.40", "255.255.0.0"};
const char* const kUseAll = "Use all network interfaces";

class SettingsDialogTest : public testing::Test {
protected:
    SettingsDialogTest()
        : config(std::make_unique<wxFileConfig>("NfuSettingsTest", wxEmptyString, home.Path() + "/settings.ini",
                                                wxEmptyString, wxCONFIG_USE_LOCAL_FILE))
    {
    }
    void TearDown() override
    {
        if (dialog)
            dialog->Destroy();
    }

    bxSettingsDialog* Make(std::vector<FakeAdapter> list)
    {
        adapters.Set(std::move(list));
        dialog = new bxSettingsDialog(nullptr, "Settings", config.get());
        return dialog;
    }

    // The default differs from every name the tests store, so a missing key cannot pass for a
    // stored choice.
    wxString Stored() { return config->Read("NetworkInterface", "(none)"); }

    // home comes before config because the configuration's path is built from it. Members are
    // destroyed in reverse, so config is gone before the directory object.
    nfutest::TempHome home;
    std::unique_ptr<wxFileConfig> config;
    FakeAdapters adapters;
    bxSettingsDialog* dialog = nullptr;
};

TEST_F(SettingsDialogTest, OffersAllInterfacesFirstInItsColours)
{
    Make({kEthernet, kWifi});
    wxRadioBox* box = dialog->GetChoiceBox();
    // Entry 0 stands for all interfaces, so two adapters make three entries and the first usable
    // adapter sits at index 1.
    ASSERT_EQ(box->GetCount(), 3u);
    EXPECT_EQ(box->GetString(0), kUseAll);
    EXPECT_EQ(box->GetString(1), "Ethernet Adapter (IP: 192.168.1.10, Broadcast Addr.: 192.168.1.255)");
    EXPECT_EQ(box->GetSelection(), 0) << "nothing stored: all interfaces";
    EXPECT_EQ(dialog->GetForegroundColour(), wxColour(30, 30, 30));
    EXPECT_EQ(dialog->GetBackgroundColour(), wxColour(150, 150, 150));
    EXPECT_EQ(box->GetBackgroundColour(), wxColour(150, 150, 150));
    EXPECT_EQ(box->GetParent()->GetBackgroundColour(), wxColour(150, 150, 150));
}

TEST_F(SettingsDialogTest, SelectsTheStoredAdapterOrFallsBackToAll)
{
    struct Case {
        const char* stored;
        int selection;
    };
    // The loopback adapter has no entry; it must not shift the stored choice.
    const Case cases[] = {{"Wifi", 2}, {"Ethernet Adapter", 1}, {"All", 0}, {"Gone Adapter", 0}, {"Loopback", 0}};
    for (const Case& c : cases) {
        // The choice is written before the dialog is made, because the constructor reads it.
        config->Write("NetworkInterface", c.stored);
        Make({kLoopback, kEthernet, kWifi});
        EXPECT_EQ(dialog->GetChoiceBox()->GetSelection(), c.selection) << c.stored;
        dialog->Destroy();
        // Cleared so that TearDown does not destroy the last dialog of the loop a second time.
        dialog = nullptr;
    }
}

TEST_F(SettingsDialogTest, ClosingStoresTheChoiceAndSetsTheInterfaceSet)
{
    Make({kLoopback, kEthernet, kWifi});
    dialog->GetChoiceBox()->SetSelection(2);
    dialog->Close();
    // What is stored is the bare description, not the label with its addresses, so the choice does
    // not depend on the adapter's current IP.
    EXPECT_EQ(Stored(), "Wifi");
    EXPECT_EQ(bxSettingsDialog::GetInterfaceName(), "Wifi");
    EXPECT_EQ(bxSettingsDialog::GetInterfaceSet(), wxArrayString(1, "10.20.255.255"));

    // The stored name survives a new configuration object on the same file.
    wxFileConfig reread("NfuSettingsTest", wxEmptyString, home.Path() + "/settings.ini", wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE);
    // The first configuration object is still alive, so its destructor cannot have written the
    // file; this passes only if closing flushed the value to disk.
    EXPECT_EQ(reread.Read("NetworkInterface", ""), "Wifi");
}

TEST_F(SettingsDialogTest, AllInterfacesGivesEveryBroadcastAddressOnce)
{
    Make({kEthernet, kSecondOnSameNet, kWifi});
    dialog->GetChoiceBox()->SetSelection(0);
    // Saving is called directly here, without Close, and must both store the name and fill the
    // interface set.
    dialog->SaveSettings(config.get());
    // The stored word is "All", not the visible label in kUseAll.
    EXPECT_EQ(Stored(), "All");
    EXPECT_EQ(bxSettingsDialog::GetInterfaceName(), "All");
    const wxArrayString& set = bxSettingsDialog::GetInterfaceSet();
    // Three adapters lie on two networks, so two addresses remain, in the order in which they
    // first appear.
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0], "192.168.1.255");
    EXPECT_EQ(set[1], "10.20.255.255");
}

TEST_F(SettingsDialogTest, ShowingAgainKeepsTheSelectedLabelOrFallsBackToAll)
{
    Make({kEthernet, kWifi});
    dialog->GetChoiceBox()->SetSelection(2);
    // Wifi moves from index 2 to index 1, so the selection has to follow the label and not the
    // position.
    adapters.Set({kWifi});
    dialog->Show();
    EXPECT_EQ(dialog->GetChoiceBox()->GetStringSelection(), "Wifi (IP: 10.20.30.40, Broadcast Addr.: 10.20.255.255)");
    adapters.Set({kEthernet});
    dialog->Show();
    EXPECT_EQ(dialog->GetChoiceBox()->GetSelection(), 0);
    // After the fallback, saving stores "All" and not the name of the adapter that disappeared.
    dialog->SaveSettings(config.get());
    EXPECT_EQ(Stored(), "All");
}

}  // namespace
