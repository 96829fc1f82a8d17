// The filter language over a pool of device-like objects.
#include "Object/ObjectFilter.h"
#include "Object/Pool.h"
#include "SampleObjects.h"

#include <gtest/gtest.h>

#include <memory>

using nfutest::SampleDevice;

namespace {

class ObjectFilterTest : public testing::Test {
protected:
    ObjectFilterTest() : pool(100), filter(&pool.GetObjects())
    {
        Add("Lamp", "1.5", "192.168.1.10", "100");
        Add("Lamp 1", "2.5", "10.0.0.7", "-");
        Add("my LAMP", "x1", "192.168.2.20", "7");
        Add("Dimmer a+b", "3", "172.16.0.1", "12");
        Add("Relay", "1.2.3", "-", "ab,cd");
        for (const char* title : {"Name", "Firmware", "IP Address", "Serial Nr"})
            filter.AddColumn(title, wxString("Generic") + title);
    }

    void Add(const wxString& name, const wxString& firmware, const wxString& address, const wxString& serial)
    {
        devices.push_back(std::make_unique<SampleDevice>(name, firmware, address, serial));
        pool.Add(devices.back().get(), false);
    }

    static wxString Joined(const bxObjectWithPropertiesPool& list)
    {
        wxString names;
        for (bxObjectWithProperties* object : list)
            names += (names.empty() ? "" : "|") + static_cast<SampleDevice*>(object)->Name();
        return names;
    }

    wxString Run(bxObjectFilter& which, const wxString& text) { return Joined(*which.Filter(text)); }

    std::vector<std::unique_ptr<SampleDevice>> devices;
    bxPool pool;
    bxObjectFilter filter;
};

TEST_F(ObjectFilterTest, FilterTexts)
{
    const wxString all = "Lamp|Lamp 1|my LAMP|Dimmer a+b|Relay";
    struct Case {
        const char* filter;
        wxString expected;
    } const cases[] = {
        {"", all},                                              // no term keeps everything
        {" ", ""},                                              // one empty term lets nothing pass
        {"+a", all},                                            // an empty bare text is in every text
        {"ip address=192.168", "Lamp|my LAMP"},                 // a title, ignoring case
        {"IP ADDRESS = 192.168.1", "Lamp"},
        {"GenericIP Address=192.168", "Lamp|my LAMP"},          // a label names the property itself
        {"Name==Lamp", "Lamp"},                                 // exact, case matters
        {"Name==lamp", ""},
        {"Name=lamp", "Lamp|Lamp 1|my LAMP"},                   // contains, ignoring case
        {"Name!=Lamp", "Lamp 1|my LAMP|Dimmer a+b|Relay"},
        {"Firmware>2", "Lamp 1|Dimmer a+b"},                    // texts that are no number drop out
        {"Firmware<2", "Lamp"},
        {"Firmware>abc", ""},
        {"192.168+relay", "Lamp|my LAMP|Relay"},                // alternatives
        {"lamp,192", "Lamp|my LAMP"},                           // every term must hold
        {"lamp, 10.0", "Lamp 1"},
        {"a\\+b", "Dimmer a+b"},                                // an escaped plus is searched for
        {"lamp 1\\,relay", "Lamp 1|Relay"},                     // an escaped comma makes alternatives
        {"relay\\,dimmer", "Dimmer a+b|Relay"},                 // not a search for "relay,dimmer"
        {"Serial Nr==ab\\,cd", "Relay"},                        // Serial Nr==ab, or some column has cd
        {"abc\\", all},                                         // a dangling escape drops its term
        {"Name=lamp,", "Lamp|Lamp 1|my LAMP"},                  // a trailing comma adds no term
        {"unknown=lamp", ""},                                   // a name that is neither label nor title
        {"Platform=0", ""},                                     // no column, no label: empty text
        {"GenericPlatform=0", all},
        {"GenericName.first==Relay", "Relay"},                  // the label ends at the first "."
    };
    for (const Case& test : cases)
        EXPECT_EQ(Run(filter, test.filter), test.expected) << "filter: " << test.filter;
}

TEST_F(ObjectFilterTest, ConditionsAreParsedInTheirOrderOfPrecedence)
{
    struct Case {
        const char* piece;
        const char* name;
        const char* value;
        int op;
    } const cases[] = {
        {"a == B", "a", "B", bxObjectFilter::OP_EQUALS},
        {"a==b==C", "a", "C", bxObjectFilter::OP_EQUALS},
        {"a != B", "a", "B", bxObjectFilter::OP_DIFFERS},
        {"a = B", "a", "b", bxObjectFilter::OP_CONTAINS},
        {"a<=5", "a<", "5", bxObjectFilter::OP_CONTAINS},
        {"a < 5", "a", "5", bxObjectFilter::OP_LESS},
        {"a > 5", "a", "5", bxObjectFilter::OP_GREATER},
        {" Plain Text ", "", "Plain Text", bxObjectFilter::OP_CONTAINS},
    };
    for (const Case& test : cases) {
        ASSERT_EQ(filter.ParseTerm(test.piece), 1) << test.piece;
        EXPECT_EQ(filter.GetCondition(0).name, test.name) << test.piece;
        EXPECT_EQ(filter.GetCondition(0).value, test.value) << test.piece;
        EXPECT_EQ(filter.GetCondition(0).op, test.op) << test.piece;
    }
}

TEST_F(ObjectFilterTest, ATermHoldsAtMostTenConditions)
{
    // Ten conditions that hold for nothing, then one that holds for all.
    const wxString tenMisses = "q1+q2+q3+q4+q5+q6+q7+q8+q9+q10";
    EXPECT_EQ(filter.ParseTerm(tenMisses + "+lamp"), 10);
    EXPECT_EQ(Run(filter, tenMisses + "+lamp"), "");
    EXPECT_EQ(Run(filter, "q1+q2+q3+q4+q5+q6+q7+q8+q9+lamp"), "Lamp|Lamp 1|my LAMP");
}

TEST_F(ObjectFilterTest, SplittingTrimsAndKeepsEscapedSeparators)
{
    const auto split = [](const char* text, char separator) {
        return wxJoin(bxObjectFilter::Split(text, separator), '|', '\0');
    };
    EXPECT_EQ(split(" a , b ,", ','), "a|b");
    EXPECT_EQ(split("x\\+y+z", '+'), "x+y|z");
    EXPECT_EQ(split("a\\,b,c", ','), "a+b|c");  // an escaped comma becomes a plus as well
    EXPECT_EQ(split("+a", '+'), "|a");
    EXPECT_TRUE(bxObjectFilter::Split("", ',').empty());
    EXPECT_TRUE(bxObjectFilter::Split("x\\", ',').empty());
}

TEST_F(ObjectFilterTest, WithoutColumnsOnlyLabelsNameValues)
{
    bxObjectFilter& own = pool.GetFilter();  // a pool's own filter has no columns
    EXPECT_EQ(Run(own, "lamp"), "");
    EXPECT_EQ(Run(own, "Name=lamp"), "");
    EXPECT_EQ(Run(own, "GenericName=lamp"), "Lamp|Lamp 1|my LAMP");
    EXPECT_EQ(Joined(*own.Filter("+")), "Lamp|Lamp 1|my LAMP|Dimmer a+b|Relay");
}

TEST_F(ObjectFilterTest, ColumnsAreRegisteredOncePerLabel)
{
    filter.AddColumn("Other title", "GenericName");
    EXPECT_EQ(filter.GetColumnLabels().size(), 4u);
    filter.RemoveColumn("Name", "GenericName");
    filter.RemoveColumn("Nothing", "Nothing");
    EXPECT_EQ(filter.GetColumnLabels().size(), 3u);
    EXPECT_EQ(filter.GetColumnTitles().size(), 3u);
    EXPECT_EQ(Run(filter, "Name=lamp"), "");
    filter.ClearColumns();
    EXPECT_TRUE(filter.GetColumnTitles().empty());
}

TEST_F(ObjectFilterTest, FirstMatchAndSingleObjects)
{
    EXPECT_EQ(filter.FirstMatch("lamp"), devices[0].get());
    EXPECT_EQ(filter.FirstMatch("nothing like it"), nullptr);
    EXPECT_TRUE(filter.Passes(devices[2].get(), "name=LAMP, 192"));
    EXPECT_FALSE(filter.Passes(devices[1].get(), "name=LAMP, 192"));
    bxObjectFilter unbound;
    bxObjectWithPropertiesPool list;
    unbound.FilterInto(&list, wxString());
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(ObjectFilterTest, FilterIntoAlsoFiltersTheEntriesAlreadyInTheList)
{
    // Entries the caller put in before: one that fails, one that passes
    // (also in the pool: it then stands twice), one that fails twice over.
    SampleDevice outsider("Outsider", "9", "10.1.1.1", "-");
    bxObjectWithPropertiesPool list;
    list.Append(&outsider);
    list.Append(devices[2].get());
    list.Append(devices[4].get());
    filter.FilterInto(&list, "lamp");
    EXPECT_EQ(Joined(list), "my LAMP|Lamp|Lamp 1|my LAMP");

    // The pool's query goes the same way.
    bxObjectWithPropertiesPool queried;
    queried.Append(&outsider);
    pool.GetFiltered(&queried, "GenericName=dimmer");
    EXPECT_EQ(Joined(queried), "Dimmer a+b");

    // An empty filter keeps every entry.
    filter.FilterInto(&list, wxString());
    EXPECT_EQ(list.GetCount(), 4u + devices.size());
}

}  // namespace
