/*
 * Turns a journal entry into a row of text columns. The default constructor creates the columns,
 * and the other one runs it first and then fills them, so SetValue always finds a property. Values
 * are written once as text; later changes to the entry do not reach the row.
 */
#include "app/UpdateRecordRow.h"

#include <wx/intl.h>

namespace {

// The column titles as written here; the list shows them translated, and the
// filter knows both.
const char* const TITLES[bxUpdateRecordRow::COLUMN_COUNT] = {
    wxTRANSLATE("Started (UTC)"),   wxTRANSLATE("Name"),           wxTRANSLATE("IP Address"),
    wxTRANSLATE("Result"),          wxTRANSLATE("Message"),        wxTRANSLATE("Firmware before"),
    wxTRANSLATE("Firmware after"),  wxTRANSLATE("Image"),          wxTRANSLATE("Serial Nr"),
    wxTRANSLATE("MAC Address"),     wxTRANSLATE("Computer"),       wxTRANSLATE("User"),
};

// "2026-12-17 21:45:15": sorts as it reads.
wxString ShownTime(int64_t milliseconds)
{
    std::string text = bxFormatUtc(milliseconds);
    // Only the 20-character form is reshaped: index 10, right after the date, becomes a blank and
    // the closing character goes. A text of another length is shown as it came.
    if (text.size() == 20) {
        text[10] = ' ';
        text.pop_back();
    }
    return wxString::FromUTF8(text.c_str());
}

wxString ShownImage(const bxUpdateImage& image)
{
    if (!image.known)
        return wxString();
    // The checksum is padded to eight digits, so 1A2B appears as 00001A2B.
    return wxString::Format("%s (CRC-32 %08X)", image.file, unsigned(image.crc32));
}

}  // namespace

bxUpdateRecordRow::bxUpdateRecordRow()
{
    // Title and property are paired by index, so TITLES must keep the order of enum Column.
    // m_Columns owns the properties; AddProperty gets a plain pointer.
    for (size_t column = 0; column < COLUMN_COUNT; ++column) {
        m_Columns[column] = std::make_unique<bxStringProperty>(this, wxGetTranslation(TITLES[column]), wxPG_LABEL,
                                                               bxPROP_LIST_COLUMN | bxPROP_DISABLED, wxString());
        m_Columns[column]->SetUntranslatedName(TITLES[column]);
        AddProperty(m_Columns[column].get());
    }
}

bxUpdateRecordRow::bxUpdateRecordRow(const bxUpdateJournal::Entry& entry) : bxUpdateRecordRow()
{
    m_Record = entry.record;
    const bxUpdateRecord& r = entry.record;
    wxString result = bxUpdateOutcomeText(r.outcome);
    // A negative start stands for none, and the end time takes its place so that the row still
    // sorts by time.
    m_Columns[STARTED]->SetValue(ShownTime(r.startedMs >= 0 ? r.startedMs : r.endedMs));
    m_Columns[NAME]->SetValue(r.name);
    m_Columns[IP_ADDRESS]->SetValue(r.addressText);
    m_Columns[MAC_ADDRESS]->SetValue(r.macText);
    m_Columns[SERIAL]->SetValue(r.serialText);
    m_Columns[IMAGE]->SetValue(ShownImage(r.image));
    m_Columns[FIRMWARE_BEFORE]->SetValue(r.firmwareBefore);
    m_Columns[FIRMWARE_AFTER]->SetValue(r.firmwareAfter);
    m_Columns[RESULT]->SetValue(result);
    m_Columns[MESSAGE]->SetValue(r.message);
    m_Columns[COMPUTER]->SetValue(wxString::FromUTF8(entry.host.c_str()));
    m_Columns[USER]->SetValue(wxString::FromUTF8(entry.user.c_str()));
}
