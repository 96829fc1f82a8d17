// A found device as nfu reports it: every key with its JSON type, texts as
// UTF-8, and the filter language over the keys.
#include "common/endpoint/DeviceFacts.h"

#include "Object/ObjectFilter.h"
#include "common/endpoint/UpdateDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds devices from three fixed samples and reads them back through bxDeviceFacts as JSON, as
// one text per key, and through a bxObjectFilter that has the keys registered as its columns.
// MakeDevice turns a sample into a device, deriving the address, serial and MAC texts from the
// numbers. The tests name samples by their index in kSamples, and the filter cases list the
// indices that pass, so reordering or changing a sample changes what all three tests expect.
struct Sample {
    const char* name;  // UTF-8
    uint32_t address;
    uint16_t serial;
    uint16_t platform;
    const char* firmware;
    uint32_t staticAddress, mask, gateway;
};

std::unique_ptr<bxUpdateDevice> MakeDevice(const Sample& s)
{
    auto device = std::make_unique<bxUpdateDevice>();
    device->SetName(wxString::FromUTF8(s.name));
    device->SetAddress(s.address);
    // The address holds its first part in the highest byte: 0x0A4D000C gives 10, 77, 0 and 12.
    device->SetAddressText(wxString::Format("%u.%u.%u.%u", s.address >> 24, (s.address >> 16) & 255,
                                            (s.address >> 8) & 255, s.address & 255));
    device->SetSerial(s.serial);
    // 0xFFFF stands for a device without serial number. Its text is "-", while the JSON has null
    // for it.
    device->SetSerialText(s.serial == 0xFFFF ? wxString("-") : wxString::Format("%u", unsigned(s.serial)));
    device->SetPlatform(s.platform);
    device->SetMacText(wxString::Format("00:50:C2:00:01:%02X", s.address & 255));
    device->SetFirmware(wxString::FromUTF8(s.firmware));
    device->SetStaticAddress(s.staticAddress);
    device->SetMask(s.mask);
    device->SetGateway(s.gateway);
    return device;
}

// "Dimmer 1" is also the beginning of "Dimmer 12", which lets the filter cases tell a partial
// match from a whole one. The second sample has a name outside ASCII and no serial number; only
// the third has static IP settings.
const Sample kSamples[] = {
    {"Dimmer 1", 0x0A4D000A, 100, 0x0102, "2.4.1", 0, 0, 0},
    {"Caf\xC3\xA9 \xE2\x82\xAC", 0x0A4D000B, 0xFFFF, 0x0102, "No firmware", 0, 0, 0},
    {"Dimmer 12", 0x0A4D000C, 2000, 0x0007, "2.5", 0x0A4D000C, 0xFFFFFF00, 0x0A4D00FE},
};

TEST(DeviceFactsTest, JsonHasEveryKeyWithItsType)
{
    const auto plain = MakeDevice(kSamples[2]);
    // An ordered_json keeps the keys in the order they were added, so the list below checks their
    // order too; the plain json type would sort them.
    const nlohmann::ordered_json json = bxDeviceFacts(*plain).ToJson();
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "ip", "mac", "serial", "platform", "firmware", "static_ip",
                                              "mask", "gateway", "reachable"}));
    EXPECT_EQ(json["name"], "Dimmer 12");
    EXPECT_EQ(json["ip"], "10.77.0.12");
    EXPECT_EQ(json["mac"], "00:50:C2:00:01:0C");
    EXPECT_EQ(json["serial"], 2000);
    // The comparison above would also hold for a signed or floating-point 2000, so the type is
    // checked separately.
    EXPECT_TRUE(json["serial"].is_number_unsigned());
    EXPECT_EQ(json["platform"], 7);
    EXPECT_TRUE(json["platform"].is_number_unsigned());
    EXPECT_EQ(json["firmware"], "2.5");
    EXPECT_EQ(json["static_ip"], "10.77.0.12");
    EXPECT_EQ(json["mask"], "255.255.255.0");
    EXPECT_EQ(json["gateway"], "10.77.0.254");
    EXPECT_EQ(json["reachable"], false);  // no endpoint, no interface
    EXPECT_TRUE(json["reachable"].is_boolean());

    const auto odd = MakeDevice(kSamples[1]);
    const nlohmann::ordered_json oddJson = bxDeviceFacts(*odd).ToJson();
    EXPECT_TRUE(oddJson["serial"].is_null());  // a device without serial number
    EXPECT_EQ(oddJson["name"].get<std::string>(), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(oddJson["static_ip"], "0.0.0.0");
    // As text: UTF-8 bytes, kept as such by the JSON writer.
    EXPECT_NE(oddJson.dump().find("\"Caf\xC3\xA9 \xE2\x82\xAC\""), std::string::npos) << oddJson.dump();
}

TEST(DeviceFactsTest, TextsAsTheTableAndCsvShowThem)
{
    const auto device = MakeDevice(kSamples[1]);
    const bxDeviceFacts facts(*device);
    // In the order of bxDeviceFacts::KEYS, since both are read with the same index. The texts
    // differ from the JSON in places: the platform is hexadecimal here and a number there, and the
    // missing serial is "-" instead of null.
    const char* const expected[bxDeviceFacts::KEY_COUNT] = {
        "Caf\xC3\xA9 \xE2\x82\xAC", "10.77.0.11", "00:50:C2:00:01:0B", "-", "0x0102", "No firmware",
        "0.0.0.0", "0.0.0.0", "0.0.0.0", "false"};
    for (size_t key = 0; key < bxDeviceFacts::KEY_COUNT; ++key)
        EXPECT_EQ(bxUtf8(facts.Text(key)), expected[key]) << bxDeviceFacts::KEYS[key];
}

TEST(DeviceFactsTest, FilterNamesTheKeys)
{
    // Each facts object is made from the device at the same index. The pointers keep the devices
    // in place while the vector grows, and being declared first, the devices are destroyed after
    // the facts.
    std::vector<std::unique_ptr<bxUpdateDevice>> devices;
    std::vector<std::unique_ptr<bxDeviceFacts>> facts;
    for (const Sample& sample : kSamples) {
        devices.push_back(MakeDevice(sample));
        facts.push_back(std::make_unique<bxDeviceFacts>(*devices.back()));
    }
    bxObjectFilter filter;
    bxDeviceFacts::RegisterColumns(filter);
    const struct {
        const char* filter;
        std::vector<int> passing;
    } cases[] = {
        {"", {0, 1, 2}},
        {"name=dimmer", {0, 2}},
        {"Name=DIMMER 1", {0, 2}},
        {"name==Dimmer 1", {0}},
        {"name=caf\xC3\xA9", {1}},
        {"\xE2\x82\xAC", {1}},  // a bare text searches every key
        {"ip=10.77.0.1", {0, 1, 2}},
        {"ip==10.77.0.11", {1}},
        {"serial>150", {2}},
        {"serial<1000", {0}},  // "-" is no number
        {"serial==-", {1}},
        {"platform==0x0102", {0, 1}},
        {"firmware!=2.4.1", {1, 2}},
        {"firmware=no firmware", {1}},
        {"static_ip!=0.0.0.0", {2}},
        {"gateway=10.77.0.254", {2}},
        {"mask==255.255.255.0", {2}},
        {"mac=00:50:c2:00:01:0a", {0}},
        {"reachable==false", {0, 1, 2}},
        {"reachable==true", {}},
        {"name=dimmer, serial>150", {2}},
        {"serial==100+serial==2000", {0, 2}},
        {"nonsense=x", {}},
    };
    for (const auto& c : cases) {
        std::vector<int> passing;
        for (size_t i = 0; i < facts.size(); ++i)
            if (filter.Passes(facts[i].get(), wxString::FromUTF8(c.filter)))
                passing.push_back(int(i));
        EXPECT_EQ(passing, c.passing) << c.filter;
    }
}

}  // namespace
