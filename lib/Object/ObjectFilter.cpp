/*
 * Decides which objects pass a filter text. PrepareFilter splits the text, runs ParseTerm and
 * PrepareTerm on each term in turn and resolves the column names once, so that judging an object
 * only reads properties and compares. PassesAll, PassesTerm and Holds then go from the terms down
 * to a single condition. Titles and labels live in two parallel arrays, and prepared terms hold
 * indexes into them, so the columns must not change between preparing and judging.
 */
#include "Object/ObjectFilter.h"

#include "Object/NumberText.h"

#include <algorithm>

bxObjectFilter::bxObjectFilter(const bxObjectWithPropertiesPool* objects) : m_Objects(objects) {}

void bxObjectFilter::AddColumn(const wxString& title, const wxString& label)
{
    if (m_Labels.Index(label) != wxNOT_FOUND)
        return;
    // Label and title go in together, so that one index finds both; ColumnsTitled depends on that.
    m_Labels.push_back(label);
    m_Titles.push_back(title);
}

void bxObjectFilter::RemoveColumn(const wxString& title, const wxString& label)
{
    const int labelAt = m_Labels.Index(label);
    if (labelAt != wxNOT_FOUND)
        m_Labels.RemoveAt(labelAt);
    const int titleAt = m_Titles.Index(title);
    if (titleAt != wxNOT_FOUND)
        m_Titles.RemoveAt(titleAt);
}

void bxObjectFilter::ClearColumns()
{
    m_Labels.clear();
    m_Titles.clear();
}

void bxObjectFilter::AddTitleAlias(const wxString& alias, const wxString& label)
{
    // Only the alias is lowered: ColumnsTitled looks it up by a lower-case name but compares the
    // label exactly. The label needs no column yet, because aliases are resolved at each
    // filtering.
    const std::pair<wxString, wxString> entry(alias.Lower(), label);
    if (!alias.empty() && std::find(m_Aliases.begin(), m_Aliases.end(), entry) == m_Aliases.end())
        m_Aliases.push_back(entry);
}

wxArrayString bxObjectFilter::Split(const wxString& text, wxUniChar separator)
{
    wxArrayString parts;
    wxString carry;
    wxString rest = text;
    // Consumes the text from the left. A separator at the very end adds no empty part, since the
    // loop stops once nothing is left: "a,b," gives a and b.
    while (!rest.empty()) {
        const int at = rest.Find(separator);
        wxString part = at == wxNOT_FOUND ? rest : rest.Left(at);
        rest = at == wxNOT_FOUND ? wxString() : rest.Mid(at + 1);
        if (part.EndsWith("\\")) {
            // An escaped separator joins its neighbours with a "+", whichever
            // separator is split: a\,b is one term with the alternatives a
            // and b, x\+y one condition that searches for x+y.
            part.RemoveLast();
            carry += part + '+';
        } else {
            parts.push_back((carry + part).Strip(wxString::both));
            carry.clear();
        }
    }
    return parts;
}

int bxObjectFilter::ParseTerm(const wxString& term)
{
    // Forgets the previous term. A bare text sets no name below, so an old name left here would
    // narrow its search to one property.
    for (Condition& condition : m_Conditions)
        condition = Condition();
    const wxArrayString pieces = Split(term, '+');
    // Alternatives after the tenth are ignored, which keeps the index within m_Conditions.
    m_ConditionCount = std::min<int>(kMaxConditions, static_cast<int>(pieces.size()));
    for (int i = 0; i < m_ConditionCount; ++i) {
        const wxString& piece = pieces[i];
        Condition& condition = m_Conditions[i];
        // The two-character operators are tested first, because both contain "=" and would
        // otherwise be taken for the contains test. In "Size!=5" the name ends before the "!" and
        // the value starts after the "=".
        if (piece.Contains("==")) {
            condition.name = piece.BeforeFirst('=').Strip(wxString::both);
            condition.value = piece.AfterLast('=').Strip(wxString::both);
            condition.op = OP_EQUALS;
        } else if (piece.Contains("!=")) {
            condition.name = piece.BeforeFirst('!').Strip(wxString::both);
            condition.value = piece.AfterFirst('=').Strip(wxString::both);
            condition.op = OP_DIFFERS;
        } else if (piece.Contains("=")) {
            condition.name = piece.BeforeFirst('=').Strip(wxString::both);
            condition.value = piece.AfterFirst('=').Strip(wxString::both).Lower();
            condition.op = OP_CONTAINS;
        } else if (piece.Contains("<")) {
            condition.name = piece.BeforeFirst('<').Strip(wxString::both);
            condition.value = piece.AfterFirst('<').Strip(wxString::both);
            condition.op = OP_LESS;
        } else if (piece.Contains(">")) {
            condition.name = piece.BeforeFirst('>').Strip(wxString::both);
            condition.value = piece.AfterFirst('>').Strip(wxString::both);
            condition.op = OP_GREATER;
        } else {
            condition.value = piece;
            condition.op = OP_CONTAINS;
        }
    }
    return m_ConditionCount;
}

std::vector<size_t> bxObjectFilter::ColumnsTitled(const wxString& name) const
{
    // Several columns may share a title or an alias, so all matches are collected, in column
    // order.
    std::vector<size_t> columns;
    const wxString lowerName = name.Lower();
    auto aliased = [this, &lowerName](const wxString& label) {
        return std::find(m_Aliases.begin(), m_Aliases.end(), std::make_pair(lowerName, label)) != m_Aliases.end();
    };
    for (size_t i = 0; i < m_Titles.size() && i < m_Labels.size(); ++i)
        if (m_Titles[i].Lower() == lowerName || aliased(m_Labels[i]))
            columns.push_back(i);
    return columns;
}

bxObjectFilter::Term bxObjectFilter::PrepareTerm() const
{
    Term term;
    for (int i = 0; i < m_ConditionCount; ++i) {
        Prepared prepared;
        prepared.condition = m_Conditions[i];
        prepared.lowerValue = m_Conditions[i].value.Lower();
        // Parsed once here instead of for each object. A value such as abc leaves valueIsNumber
        // false, and then < and > hold for no object.
        prepared.valueIsNumber = bxReadDecimalDouble(m_Conditions[i].value, &prepared.number);
        if (!m_Conditions[i].name.empty())
            prepared.titleColumns = ColumnsTitled(m_Conditions[i].name);
        term.push_back(std::move(prepared));
    }
    return term;
}

wxString bxObjectFilter::TextFor(const bxObjectWithProperties* object, const wxString& name,
                                 const std::vector<size_t>& titleColumns) const
{
    // The name is tried as a property label first. The columns titled with it are asked only when
    // that gives no text, and the first non-empty text wins.
    wxString text = object->GetPropertyValueString(name);
    if (!text.empty())
        return text;
    for (size_t column : titleColumns) {
        text = object->GetPropertyValueString(m_Labels[column]);
        if (!text.empty())
            return text;
    }
    return wxString();
}

wxString bxObjectFilter::AllColumnsText(const bxObjectWithProperties* object) const
{
    wxString text;
    // Relies on PrepareFilter having filled m_LabelTitleColumns with one entry per label, in the
    // same order.
    for (size_t i = 0; i < m_Labels.size(); ++i)
        text += TextFor(object, m_Labels[i], m_LabelTitleColumns[i]);
    return text;
}

bool bxObjectFilter::Holds(const Prepared& prepared, const bxObjectWithProperties* object) const
{
    const Condition& condition = prepared.condition;
    const wxString text = condition.name.empty() ? AllColumnsText(object)
                                                 : TextFor(object, condition.name, prepared.titleColumns);
    // Equals and differs respect case, contains does not. When no text was found, name!=5 holds
    // but name<5 fails, because an empty text is not a number. Numbers are compared by value, so 9
    // is less than 10.
    switch (condition.op) {
    case OP_EQUALS:
        return text == condition.value;
    case OP_DIFFERS:
        return text != condition.value;
    case OP_LESS:
    case OP_GREATER: {
        double number = 0;
        if (!prepared.valueIsNumber || !bxReadDecimalDouble(text.Strip(wxString::both), &number))
            return false;
        return condition.op == OP_LESS ? number < prepared.number : number > prepared.number;
    }
    default:
        return text.Lower().Contains(prepared.lowerValue);
    }
}

bool bxObjectFilter::PassesTerm(const Term& term, const bxObjectWithProperties* object) const
{
    for (const Prepared& prepared : term)
        if (Holds(prepared, object))
            return true;
    return false;
}

bool bxObjectFilter::PassesAll(const std::vector<Term>& terms, const bxObjectWithProperties* object) const
{
    // Without terms, as from an empty filter, each object passes.
    for (const Term& term : terms)
        if (!PassesTerm(term, object))
            return false;
    return true;
}

std::vector<bxObjectFilter::Term> bxObjectFilter::PrepareFilter(const wxString& filter)
{
    m_LabelTitleColumns.clear();
    for (const wxString& label : m_Labels)
        m_LabelTitleColumns.push_back(ColumnsTitled(label));
    std::vector<Term> terms;
    for (const wxString& text : Split(filter, ',')) {
        // PrepareTerm copies m_Conditions, so it must run before the next ParseTerm overwrites
        // them. After the loop they still describe the last term.
        ParseTerm(text);
        terms.push_back(PrepareTerm());
    }
    return terms;
}

void bxObjectFilter::FilterInto(bxObjectWithPropertiesPool* list, const wxString& filter)
{
    if (!m_Objects || !list)
        return;
    const std::vector<Term> terms = PrepareFilter(filter);
    // The entries the list held before are filtered too...
    for (bxObjectWithPropertiesPool::Node* node = list->GetFirst(); node;) {
        // Fetched first, because DeleteNode frees the node.
        bxObjectWithPropertiesPool::Node* next = node->GetNext();
        if (!PassesAll(terms, node->GetData()))
            list->DeleteNode(node);
        node = next;
    }
    // ...and each object is judged by every term before it is listed: no
    // entry is made only to be taken out again.
    for (bxObjectWithProperties* object : *m_Objects)
        if (PassesAll(terms, object))
            list->Append(object);
}

bxObjectWithPropertiesPool* bxObjectFilter::Filter(const wxString& filter)
{
    // The list belongs to the filter, and its contents last only until the next call of Filter or
    // FirstMatch.
    m_Result.Clear();
    FilterInto(&m_Result, filter);
    return &m_Result;
}

bxObjectWithProperties* bxObjectFilter::FirstMatch(const wxString& filter)
{
    bxObjectWithPropertiesPool* result = Filter(filter);
    return result->IsEmpty() ? nullptr : result->GetFirst()->GetData();
}

bool bxObjectFilter::Passes(const bxObjectWithProperties* object, const wxString& filter)
{
    // The object need not be in m_Objects. The filter text is parsed again on each call.
    return object && PassesAll(PrepareFilter(filter), object);
}
