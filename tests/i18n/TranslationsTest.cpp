// Which language the programs take from the environment, where they find
// their catalogue, and that the toolkit's own texts come along.
#include "German.h"

#include "common/support/Translations.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stockitem.h>

#include <cstdlib>

namespace {

using i18ntest::De;
using i18ntest::LanguageScope;

// The language variables in the order the C library weighs them; de_AT and
// de_CH exist as no system locale here, so they also show that the lookup
// needs none.
TEST(TranslationsTest, TakesTheLanguageFromTheEnvironment)
{
    const struct {
        i18ntest::Environment environment;
        bool german;
    } cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, true},
        {{{"LANG", "de_AT.UTF-8"}}, true},
        {{{"LC_MESSAGES", "de_CH.UTF-8"}, {"LANG", "C"}}, true},
        {{{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, true},
        {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, false},
        {{{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "de"}}, false},
        {{{"LANGUAGE", "de:en"}, {"LANG", "en_US.UTF-8"}}, true},
        {{{"LANG", "de_DE.UTF-8@euro"}}, true},
        {{{"LANG", "C"}}, false},
        {{{"LANG", "en_US.UTF-8"}}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        std::string described;
        for (const auto& [name, value] : c.environment)
            described += name + "=" + value + " ";
        SCOPED_TRACE(described);
        LanguageScope scope(c.environment);
        EXPECT_TRUE(scope.Loaded());
        EXPECT_EQ(_("Devices"), c.german ? De("Geräte") : "Devices");
        EXPECT_EQ(wxString::Format(_("Devices Found: %d"), 3), c.german ? De("Geräte: 3") : "Devices Found: 3");
        // The toolkit's buttons: its own catalogue.
        EXPECT_EQ(wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS), c.german ? "Abbrechen" : "Cancel");
    }
}

// An installed or unpacked package keeps its catalogues in ../share/locale
// beside bin/, the Windows installation in share/locale beside the program.
// A catalogue there comes before the build tree's and the system's.
TEST(TranslationsTest, FindsTheCatalogueBesideTheExecutableFirst)
{
    const struct {
        const char* executable;
        const char* catalogueFolder;
    } layouts[] = {{"usr/bin/NetworkFirmwareUpdate", "usr/share/locale"}, {"app/nfu.exe", "app/share/locale"}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.executable);
        nfutest::TempHome root;
        const wxString folder = root.Path() + "/" + layout.catalogueFolder + "/de/LC_MESSAGES";
        ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        const wxString po = root.Path() + "/de.po";
        wxFFile(po, "wb").Write(wxString::FromUTF8("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                                   "msgid \"Devices\"\nmsgstr \"Prüfgeräte\"\n"),
                                wxConvUTF8);
        const wxString command = wxString::Format("%s -o '%s/%s.mo' '%s'", NFU_MSGFMT, folder, bxTRANSLATION_DOMAIN, po);
        ASSERT_EQ(std::system(command.utf8_str()), 0) << command;

        LanguageScope scope(i18ntest::Environment{{"LANG", "de_DE.UTF-8"}}, root.Path() + "/" + layout.executable);
        EXPECT_EQ(_("Devices"), De("Prüfgeräte"));
    }
}

TEST(TranslationsTest, LooksBesideTheExecutableThenInTheBuildTree)
{
    const wxArrayString folders = bxTranslationFolders("/opt/nfu/bin/nfu");
    ASSERT_GE(folders.size(), 2u);
    EXPECT_EQ(folders[0], "/opt/nfu/share/locale");
    EXPECT_EQ(folders[1], "/opt/nfu/bin/share/locale");
}

}  // namespace
