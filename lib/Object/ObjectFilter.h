// Evaluates the filter text that the user types above a list against the
// objects of a pool. The language: terms separated by "," must all hold;
// conditions inside a term separated by "+" are alternatives (at most ten
// per term); a backslash before either separator makes it a "+", so a\,b
// holds for a or for b and x\+y searches for x+y. A condition is name=value
// (contains, ignoring case), name==value (equals), name!=value (differs),
// name<value and name>value (numbers), or a bare text that some column must
// contain. A name is a property label or, ignoring case, the title of a
// registered column or another name given for it (its English title when the
// titles are translated).
#pragma once

#include "PropertyGridBaseClasses/ObjectWithProperties.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <vector>

class bxObjectFilter {
public:
    static constexpr int kMaxConditions = 10;

    enum Operator {
        OP_CONTAINS = 0,    // name=value or a bare text
        OP_EQUALS = 1,      // name==value
        OP_DIFFERS = 2,     // name!=value
        OP_LESS = 3,        // name<value
        OP_GREATER = 4,     // name>value
    };

    struct Condition {
        wxString value;
        wxString name;
        int op = OP_CONTAINS;
    };

    // The objects to filter (not owned; may be null).
    explicit bxObjectFilter(const bxObjectWithPropertiesPool* objects = nullptr);
    bxObjectFilter(const bxObjectFilter&) = delete;
    bxObjectFilter& operator=(const bxObjectFilter&) = delete;

    // Registers a column: its title and the label of its property; nothing
    // when the label is already known.
    void AddColumn(const wxString& title, const wxString& label);
    void RemoveColumn(const wxString& title, const wxString& label);
    void ClearColumns();
    // Lets the filter name the column of the label also by the alias
    // (ignoring case), while that column is registered.
    void AddTitleAlias(const wxString& alias, const wxString& label);
    const wxArrayString& GetColumnTitles() const { return m_Titles; }
    const wxArrayString& GetColumnLabels() const { return m_Labels; }

    // The objects that pass the filter, in order, in the filter's own result list.
    bxObjectWithPropertiesPool* Filter(const wxString& filter);
    // Takes out of the list the entries that fail the filter, then appends
    // the objects that pass, in order.
    void FilterInto(bxObjectWithPropertiesPool* list, const wxString& filter);
    // The first object that passes, or null.
    bxObjectWithProperties* FirstMatch(const wxString& filter);
    // Whether one object passes the filter.
    bool Passes(const bxObjectWithProperties* object, const wxString& filter);

    // Splits at the separator: every part trimmed, a part ending in a
    // backslash joined with the next one by a "+".
    static wxArrayString Split(const wxString& text, wxUniChar separator);
    // Parses one term into the conditions; returns their number.
    int ParseTerm(const wxString& term);
    const Condition& GetCondition(int i) const { return m_Conditions[i]; }
    int GetConditionCount() const { return m_ConditionCount; }

private:
    // A condition made ready for many objects: the lower-case value, the
    // number for the comparisons, and the columns whose title is the name.
    struct Prepared {
        Condition condition;
        wxString lowerValue;
        double number = 0;
        bool valueIsNumber = false;
        std::vector<size_t> titleColumns;
    };

    // The conditions of one term, any of which lets an object pass.
    using Term = std::vector<Prepared>;

    // Notes which columns each column label names by title; returns the
    // terms of the filter made ready.
    std::vector<Term> PrepareFilter(const wxString& filter);
    // The term last parsed, made ready.
    Term PrepareTerm() const;
    std::vector<size_t> ColumnsTitled(const wxString& name) const;
    wxString TextFor(const bxObjectWithProperties* object, const wxString& name,
                     const std::vector<size_t>& titleColumns) const;
    wxString AllColumnsText(const bxObjectWithProperties* object) const;
    bool Holds(const Prepared& prepared, const bxObjectWithProperties* object) const;
    bool PassesTerm(const Term& term, const bxObjectWithProperties* object) const;
    bool PassesAll(const std::vector<Term>& terms, const bxObjectWithProperties* object) const;

    const bxObjectWithPropertiesPool* m_Objects;
    bxObjectWithPropertiesPool m_Result;
    int m_ConditionCount = 0;
    wxArrayString m_Labels;
    wxArrayString m_Titles;
    Condition m_Conditions[kMaxConditions];
    // Per column label: the columns whose title is that label (ignoring
    // case); rebuilt before each filtering.
    std::vector<std::vector<size_t>> m_LabelTitleColumns;
    // Lower-case aliases and the labels they name.
    std::vector<std::pair<wxString, wxString>> m_Aliases;
};
