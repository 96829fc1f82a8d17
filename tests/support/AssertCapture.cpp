/*
 * Pushes a sink that appends each assertion record to this object's list and pops it on
 * destruction, so captures can nest but must end in reverse order of creation.
 */
#include "support/AssertCapture.h"

namespace nfutest {

AssertCapture::AssertCapture()
{
    detail::PushAssertSink([this](const AssertRecord& record) { m_records.push_back(record); });
}

AssertCapture::~AssertCapture() { detail::PopAssertSink(); }

bool AssertCapture::Raised(const wxString& condition) const
{
    for (const AssertRecord& record : m_records)
        if (record.condition == condition)
            return true;
    return false;
}

bool AssertCapture::Raised(const wxString& condition, const wxString& function) const
{
    // AfterLast returns the whole text when there is no colon, so "A::Run" and "Run" both shorten
    // to "Run".
    const wxString shortName = function.AfterLast(':');
    for (const AssertRecord& record : m_records) {
        if (record.condition != condition)
            continue;
        if (record.function == function || record.function.AfterLast(':') == shortName)
            return true;
    }
    return false;
}

}  // namespace nfutest
