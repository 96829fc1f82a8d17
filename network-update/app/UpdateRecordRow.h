// An update record as a list row: its fields as list columns (texts), so that
// a filter list shows, sorts and filters records as it does devices. The
// update journal's window lists these.
#pragma once

#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/StringProperty.h"
#include "common/support/UpdateJournal.h"

#include <array>
#include <memory>

class bxUpdateRecordRow : public bxObjectWithProperties {
public:
    // In the order shown: what a technician looks for first comes first.
    enum Column {
        STARTED, NAME, IP_ADDRESS, RESULT, MESSAGE, FIRMWARE_BEFORE, FIRMWARE_AFTER, IMAGE, SERIAL, MAC_ADDRESS,
        COMPUTER, USER, COLUMN_COUNT
    };

    // A prototype (empty) row.
    bxUpdateRecordRow();
    explicit bxUpdateRecordRow(const bxUpdateJournal::Entry& entry);

    bxObjectWithProperties* CreateObject() override { return new bxUpdateRecordRow(); }

    wxString Text(Column column) const { return m_Columns[column]->GetValue(); }
    const bxUpdateRecord& GetRecord() const { return m_Record; }

private:
    std::array<std::unique_ptr<bxStringProperty>, COLUMN_COUNT> m_Columns;
    bxUpdateRecord m_Record;
};
