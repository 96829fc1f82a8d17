// Value records from outside: walk them as lists (nested lists included),
// read them into an object with every property type, write the object back
// and read that again. Nothing may read past the input or crash.
#include "EveryProperty.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"


#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Walk(const uint8_t* data, size_t size, int depth)
{
    bxValueRecordReader reader(data, size);
    bxValueRecord record;
    while (reader.Next(record)) {
        if (record.payload < data || record.payload + record.length > data + size)
            std::abort();
        bxValueRecordReader::ReadInteger(record.payload, record.length);
        bxValueRecordReader::ReadText(record.payload, record.length);
        if (depth < 3)
            Walk(record.payload, record.length, depth + 1);
    }
    reader.Find(1, record);
    reader.Find(0, record);
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's length, so that a sanitizer sees any
    // read past it.
    static nfufuzz::AnswerEveryDialog answers;  // refusals of out-of-range numbers
    const std::vector<uint8_t> input(data, data + size);
    Walk(input.data(), input.size(), 0);

    nfufuzz::EveryProperty object;
    object.LoadFromBinary(input.data(), input.size());
    for (bxProperty* property : *object.GetProperties())
        property->EqualsBinary(input.data(), input.size());

    bxValueRecordWriter writer(4096);
    object.SaveToBinary(writer);
    nfufuzz::EveryProperty again;
    again.LoadFromBinary(writer.GetBytes().data(), writer.GetBytes().size());
    // What was written reads back to the same values (floats only to the
    // six decimals of their record, addresses have no record).
    for (bxProperty* property : *object.GetProperties()) {
        if (property->IsCategory() || property->HasFlag(bxPROP_NO_BINARY) || property == &object.m_Gain ||
            property == &object.m_Address)
            continue;
        const bxProperty* copy = again.GetProperty(property->GetLabel());
        if (property->GetValueAsString(0).utf8_str().length() <= bxValueRecordWriter::kMaxTextBytes &&
            copy->GetValueAsString(0) != property->GetValueAsString(0)) {
            std::fprintf(stderr, "%s read back as \"%s\" instead of \"%s\"\n",
                         static_cast<const char*>(property->GetLabel().utf8_str()),
                         static_cast<const char*>(copy->GetValueAsString(0).utf8_str()),
                         static_cast<const char*>(property->GetValueAsString(0).utf8_str()));
            std::abort();
        }
    }
    return 0;
}
