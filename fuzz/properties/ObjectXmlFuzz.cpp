// XML from outside: any document whose root is read as the element of an
// object with every property type; missing, empty or odd attributes and
// elements must be handled without a crash or a toolkit assertion.
#include "EveryProperty.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static nfufuzz::AnswerEveryDialog answers;  // refusals of out-of-range numbers
    wxLogNull quiet;  // the parser reports malformed documents through the log
    wxMemoryInputStream stream(data, size);
    wxXmlDocument document;
    if (!document.Load(stream) || !document.GetRoot())
        return 0;
    nfufuzz::EveryProperty object;
    object.LoadFromXml(document.GetRoot());
    for (wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext())
        object.LoadFromXml(child);

    // Whatever was read writes out and reads back.
    wxXmlNode root(wxXML_ELEMENT_NODE, "Root");
    wxXmlNode* element = object.SaveToXml(&root);
    nfufuzz::EveryProperty again;
    again.LoadFromXml(element);
    return 0;
}
