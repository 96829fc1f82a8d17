// nfu's strict --filter: which expressions are refused and with what reason,
// and which devices the accepted ones select, by key type.
#include "cli/NfuFilter.h"

#include "common/endpoint/DeviceFacts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The facts as the table shows them, in the keys' order: name, ip, mac,
// serial, platform, firmware, static_ip, mask, gateway, reachable.
const std::vector<std::vector<std::string>> kDevices = {
    {"Dimmer 1", "10.77.0.1", "00:50:C2:00:01:01", "100", "0x0102", "2.4.1", "0.0.0.0", "0.0.0.0", "0.0.0.0",
     "true"},
    {"Dimmer 10", "10.77.0.10", "00:50:C2:00:01:0A", "1002", "0x0102", "2.5", "10.77.0.10", "255.255.255.0",
     "10.77.0.254", "true"},
    {"Stage, left+right", "10.77.0.19", "00:50:C2:00:01:13", "-", "0x0007", "No firmware", "0.0.0.0", "0.0.0.0",
     "0.0.0.0", "true"},
    {"Caf\xC3\xA9 \xE2\x82\xAC", "192.168.77.20", "00:50:C2:00:01:14", "2000", "0x0103", "2.5", "0.0.0.0",
     "0.0.0.0", "0.0.0.0", "false"},
};

TEST(NfuFilterTest, SelectsByTheKeysType)
{
    ASSERT_EQ(kDevices.front().size(), bxDeviceFacts::KEY_COUNT);
    const struct {
        const char* filter;
        std::vector<int> passing;
    } cases[] = {
        // Addresses: whole addresses, blocks, their negation.
        {"ip=10.77.0.1", {0}},
        {"ip==10.77.0.1", {0}},
        {"ip!=10.77.0.1", {1, 2, 3}},
        {"ip=10.77.0.0/28", {0, 1}},
        {"ip=10.77.0.16/28", {2}},
        {"ip!=10.77.0.0/24", {3}},
        {"ip=0.0.0.0/0", {0, 1, 2, 3}},
        {"static_ip!=0.0.0.0", {1}},
        {"gateway=10.77.0.254", {1}},
        // Numbers, decimal or 0x, every operator numeric; no serial matches
        // no comparison, only - itself.
        {"platform==258", {0, 1}},
        {"platform=0x102", {0, 1}},
        {"platform>0x0100", {0, 1, 3}},
        {"platform<=7", {2}},
        {"platform!=0x0102", {2, 3}},
        {"serial=100", {0}},
        {"serial>=1002", {1, 3}},
        {"serial<2000", {0, 1}},
        {"serial!=100", {1, 3}},
        {"serial==-", {2}},
        {"serial!=-", {0, 1, 3}},
        // Texts: = contains, == and != whole; keys and values ignore case,
        // also beyond ASCII.
        {"name=dimmer", {0, 1}},
        {"  NAME = dimmer  ", {0, 1}},
        {"Name==dimmer 1", {0}},
        {"name!=Dimmer 1", {1, 2, 3}},
        {"name=CAF\xC3\xA9", {3}},
        {"mac==00:50:c2:00:01:0a", {1}},
        {"firmware!=2.5", {0, 2}},
        {"reachable==false", {3}},
        {"reachable!=TRUE", {3}},
        // Escapes keep a comma or plus sign in the value.
        {"name=stage\\,", {2}},
        {"name==stage\\, left\\+right", {2}},
        {"name=dimmer\\,", {}},
        // A bare text: some key contains it.
        {"\xE2\x82\xAC", {3}},
        {"0x0007", {2}},
        {"00:50:c2:00:01:1", {2, 3}},
        // "," joins terms that must all hold, "+" alternatives.
        {"name=dimmer, serial>100", {1}},
        {"serial==100+serial==2000", {0, 3}},
        {"name=dimmer+reachable=false, firmware==2.5", {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        bxNfuFilter filter;
        std::string error;
        ASSERT_TRUE(filter.Parse(c.filter, error)) << error;
        std::vector<int> passing;
        for (size_t i = 0; i < kDevices.size(); ++i)
            if (filter.Passes(kDevices[i]))
                passing.push_back(int(i));
        EXPECT_EQ(passing, c.passing);
    }
}

TEST(NfuFilterTest, RefusesWhatWouldSelectOtherDevices)
{
    const struct {
        const char* filter;
        const char* said;
    } cases[] = {
        // Empty: would select every device.
        {"", "the filter is empty: it would select every device"},
        {"   ", "the filter is empty"},
        {"name=dimmer,", "has an empty term after 'name=dimmer'"},
        {"name=dimmer+ ", "has an empty term after 'name=dimmer'"},
        {",name=dimmer", "has an empty term before 'name=dimmer'"},
        {"name=a,,serial>1", "has an empty term after 'name=a'"},
        {", +", "has no term, only separators"},
        {"name=", "'name=' has no value"},
        {"firmware!= ", "'firmware!=' has no value"},
        // Unknown keys and operators: would select nothing, or the wrong devices.
        {"nme=Alpha",
         "'nme=Alpha': nme is no key; the keys are name, ip, mac, serial, platform, firmware, static_ip, mask, "
         "gateway, reachable"},
        {"=dimmer", "'=dimmer' has no key before '='"},
        {"name~dim", "'name~dim': '~' is no operator; the operators are =, ==, !=, <, >, <= and >="},
        {"serial=>1002", "'=>' is no operator"},
        {"serial=<1002", "'=<' is no operator"},
        {"serial<>1002", "'<>' is no operator"},
        {"name===a", "'===' is no operator"},
        {"name!dim", "'!' is no operator"},
        {"name==a=b", "'name==a=b': '=' in the value; write \\= for the character itself"},
        {"Stage!", "'Stage!': Stage is no key"},
        // Values their key cannot compare with.
        {"serial>abc", "'serial>abc': abc is no number; serial takes a decimal or 0x number, or - for none"},
        {"platform>x", "'platform>x': x is no number"},
        {"platform==-", "- is no number"},
        {"serial>99999999999", "is no number"},
        {"serial>-", "'serial>-': - (no serial number) takes == and != only"},
        {"ip>10.1.1.1", "'ip>10.1.1.1': ip is an address; it takes =, == and !="},
        {"ip=10.77.0", "'ip=10.77.0': 10.77.0 is no address or block"},
        {"ip=10.77.0.1/33", "is no address or block"},
        {"mask=255.255.255.0/", "is no address or block"},
        {"ip=10.77.0.5/28", "the block 10.77.0.5/28 starts at 10.77.0.0 (write 10.77.0.0/28)"},
        {"reachable=maybe", "'reachable=maybe': reachable is true or false"},
        {"reachable>true", "reachable is true or false"},
        {"name>a", "'name>a': name is a text; it takes =, == and !="},
        {"firmware<2.5", "firmware is a text"},
        // Backslashes.
        {"name=a\\", "'name=a\\' ends in a lone backslash"},
        {"name=a\\b", "'\\b' in 'name=a\\b' is no escape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        bxNfuFilter filter;
        std::string error;
        EXPECT_FALSE(filter.Parse(c.filter, error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

}  // namespace
