#include "Lists/BaseList.h"

#include <algorithm>

#ifdef __WXMSW__
#include <wx/msw/wrapcctl.h>
#endif

wxBEGIN_EVENT_TABLE(bxBaseList, wxListCtrl)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, bxBaseList::OnBaseItemSelected)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, bxBaseList::OnBaseItemDeselected)
    EVT_MOUSE_EVENTS(bxBaseList::OnBaseMouseEvent)
wxEND_EVENT_TABLE()

bxBaseList::bxBaseList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_VIRTUAL, wxDefaultValidator, "listCtrl")
{
#ifdef __WXMSW__
    // The base class made the control before this class's MSWGetStyle could
    // take part.
    const HWND handle = static_cast<HWND>(GetHWND());
    ::SetWindowLong(handle, GWL_STYLE, ::GetWindowLong(handle, GWL_STYLE) & ~(LVS_SORTASCENDING | LVS_SORTDESCENDING));
#endif
}

bxBaseList::~bxBaseList() = default;

void bxBaseList::DeselectAll()
{
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        SetItemState(row, 0, wxLIST_STATE_SELECTED);
}

void bxBaseList::OnItemSelected(wxListEvent& event) { event.Skip(); }

void bxBaseList::OnItemDeselected(wxListEvent& event) { event.Skip(); }

void bxBaseList::OnBaseItemSelected(wxListEvent& event)
{
    // Not skipped while rows are moved: nobody hears it.
    if (!IsMovingRowStates())
        OnItemSelected(event);
}

void bxBaseList::OnBaseItemDeselected(wxListEvent& event)
{
    if (!IsMovingRowStates())
        OnItemDeselected(event);
}

int bxBaseList::CompareRowTexts(const wxString& a, const wxString& b)
{
    // Lower case before upper case where only the case differs.
    const int ignoringCase = a.CmpNoCase(b);
    return ignoringCase != 0 ? ignoringCase : -a.Cmp(b);
}

// --- The rows ---

namespace {

const wxString& FirstText(const std::vector<wxString>& texts)
{
    static const wxString none;
    return texts.empty() ? none : texts[0];
}

}  // namespace

const wxString& bxBaseList::FirstText(const Row& row) { return ::FirstText(row.texts); }

const bxBaseList::Row* bxBaseList::GetRow(long row) const
{
    return row >= 0 && size_t(row) < m_Rows.size() ? m_Rows[size_t(row)].get() : nullptr;
}

const bxBaseList::Row* bxBaseList::GetFilledRow(long row) const
{
    const Row* found = GetRow(row);
    if (found && found->cellsDue && m_CellFiller && !m_FillingCells) {
        found->cellsDue = false;
        // Asked while the control draws or reads the row: the cells are set
        // without drawing the row again.
        auto* self = const_cast<bxBaseList*>(this);
        self->m_FillingCells = true;
        m_CellFiller(row);
        self->m_FillingCells = false;
    }
    return found;
}

void bxBaseList::MarkCellsDue(long row)
{
    const Row* found = GetRow(row);
    if (!found)
        return;
    found->cellsDue = true;
    if (!m_OrderFrozen)
        RefreshItem(row);
}

void bxBaseList::Renumber() const
{
    for (size_t index = m_NumberedBelow; index < m_Rows.size(); ++index)
        m_Rows[index]->index = long(index);
    m_NumberedBelow = m_Rows.size();
}

std::vector<long> bxBaseList::FindRowsOf(wxUIntPtr data) const
{
    std::vector<long> rows;
    const auto range = m_RowsOfData.equal_range(data);
    for (auto it = range.first; it != range.second; ++it) {
        const Row* row = it->second;
        // The place last numbered is checked against the row: rows above a
        // change do not move, and most lookups follow the change they ask
        // about; otherwise the rows from the first change on are numbered.
        if (size_t(row->index) >= m_Rows.size() || m_Rows[size_t(row->index)].get() != row)
            Renumber();
        rows.push_back(row->index);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

long bxBaseList::FindRowOf(wxUIntPtr data) const
{
    if (!m_RowsOfData.count(data))
        return -1;
    return FindRowsOf(data).front();
}

int bxBaseList::SharedAttr(const wxListItem& item)
{
    const wxItemAttr* attr = item.GetAttributes();
    if (!attr || (!attr->HasColours() && !attr->HasFont()))
        return -1;
    for (size_t index = 0; index < m_Attrs.size(); ++index)
        if (*m_Attrs[index] == *attr)
            return int(index);
    m_Attrs.push_back(std::make_unique<wxItemAttr>(*attr));
    return int(m_Attrs.size() - 1);
}

int bxBaseList::CompareFirstTexts(const wxString& a, const wxString& b) const
{
    if (!IsSorted())
        return 0;
    const int order = CompareRowTexts(a, b);
    return HasFlag(wxLC_SORT_DESCENDING) ? -order : order;
}

std::vector<long> bxBaseList::SelectedRowsFrom(long first) const
{
    std::vector<long> rows;
    if (GetSelectedItemCount() == 0)
        return rows;
    for (long row = GetNextItem(first - 1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

void bxBaseList::SetRowStateQuietly(long row, long state, long mask)
{
    ++m_MovingRowStates;
    SetItemState(row, state, mask);
    --m_MovingRowStates;
}

void bxBaseList::MoveFocusTo(long row)
{
#ifdef __WXMSW__
    // Windows' list view (Wine's, at least) selects the row it is given the
    // focus of: there the focus stays where the control keeps it.
    wxUnusedVar(row);
#else
    SetRowStateQuietly(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
#endif
}

long bxBaseList::InsertItemInOrder(wxListItem& item)
{
    const long count = long(m_Rows.size());
    long position = m_OrderFrozen ? count : std::clamp(item.GetId(), 0L, count);
    if (IsSorted() && !m_OrderFrozen) {
        // After the last row that does not sort behind the new one (binary
        // search, so equal rows keep their order of arrival).
        long low = 0;
        long high = count;
        while (low < high) {
            const long middle = low + (high - low) / 2;
            if (CompareFirstTexts(item.GetText(), FirstText(*m_Rows[size_t(middle)])) >= 0)
                low = middle + 1;
            else
                high = middle;
        }
        position = low;
    }
    item.SetId(position);

    auto row = std::make_unique<Row>();
    const size_t columns = size_t(std::max(GetColumnCount(), 1));
    row->data = item.GetData();
    row->texts.resize(columns);
    row->images.assign(columns, -1);
    row->texts[0] = item.GetText();
    if (item.GetMask() & wxLIST_MASK_IMAGE)
        row->images[0] = item.GetImage();
    row->attr = SharedAttr(item);
    row->index = position;

    // The rows below move down by one: their selection and focus with them
    // (the control keeps states by place, not by row).
    std::vector<long> selected;
    long focused = -1;
    if (position < count) {
        selected = SelectedRowsFrom(position);
        focused = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    }

    m_RowsOfData.emplace(row->data, row.get());
    m_Rows.insert(m_Rows.begin() + position, std::move(row));
    m_NumberedBelow = std::min(m_NumberedBelow, size_t(position));
    SetItemCount(long(m_Rows.size()));

    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        SetRowStateQuietly(*it, 0, wxLIST_STATE_SELECTED);
        SetRowStateQuietly(*it + 1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    if (focused >= position)
        MoveFocusTo(focused + 1);
    if (!m_OrderFrozen)
        RefreshItems(position, long(m_Rows.size()) - 1);
    return position;
}

void bxBaseList::ThawOrder(bool sort)
{
    m_OrderFrozen = false;
    if (sort && IsSorted())
        SortRows([this](const Row& a, const Row& b) { return CompareFirstTexts(FirstText(a), FirstText(b)) < 0; });
    else if (!m_Rows.empty())
        RefreshItems(0, long(m_Rows.size()) - 1);
}

bool bxBaseList::SetItem(wxListItem& item)
{
    const long index = item.GetId();
    const int column = item.GetColumn();
    if (index < 0 || size_t(index) >= m_Rows.size() || column < 0 || column >= std::max(GetColumnCount(), 1))
        return false;
    Row& row = *m_Rows[size_t(index)];
    if (size_t(column) >= row.texts.size()) {
        row.texts.resize(size_t(column) + 1);
        row.images.resize(size_t(column) + 1, -1);
    }
    if (item.GetMask() & wxLIST_MASK_TEXT)
        row.texts[size_t(column)] = item.GetText();
    if (item.GetMask() & wxLIST_MASK_IMAGE)
        row.images[size_t(column)] = item.GetImage();
    if (item.GetMask() & wxLIST_MASK_DATA && column == 0 && item.GetData() != row.data) {
        const auto range = m_RowsOfData.equal_range(row.data);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == &row) {
                m_RowsOfData.erase(it);
                break;
            }
        row.data = item.GetData();
        m_RowsOfData.emplace(row.data, &row);
    }
    if (item.GetAttributes())
        row.attr = SharedAttr(item);
    if (!m_OrderFrozen && !m_FillingCells)
        RefreshItem(index);
    return true;
}

bool bxBaseList::SetItem(long row, int column, const wxString& text, int image)
{
    wxListItem item;
    item.SetId(row);
    item.SetColumn(column);
    item.SetText(text);
    if (image > -1)
        item.SetImage(image);
    return SetItem(item);
}

wxUIntPtr bxBaseList::GetItemData(long row) const
{
    const Row* found = GetRow(row);
    return found ? found->data : 0;
}

bool bxBaseList::DeleteItem(long row)
{
    if (!GetRow(row))
        return false;
    // The states of the other rows, set again by their new places after the
    // deletion: list views differ in what they do to them (Wine's selects
    // the focused row), and none of it is the user's doing.
    std::vector<long> selected = SelectedRowsFrom(0);
    selected.erase(std::remove(selected.begin(), selected.end(), row), selected.end());
    const long focused = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    auto moved = [row](long index) { return index > row ? index - 1 : index; };

    // The control reads the row once more as it deletes it (its cells as
    // they are: the row's object may be on its way out).
    m_Rows[size_t(row)]->cellsDue = false;
    ++m_MovingRowStates;
    const bool deleted = wxListCtrl::DeleteItem(row);
    --m_MovingRowStates;
    const Row* gone = m_Rows[size_t(row)].get();
    const auto range = m_RowsOfData.equal_range(gone->data);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == gone) {
            m_RowsOfData.erase(it);
            break;
        }
    m_Rows.erase(m_Rows.begin() + row);
    m_NumberedBelow = std::min(m_NumberedBelow, size_t(row));
    if (long(m_Rows.size()) != GetItemCount())
        SetItemCount(long(m_Rows.size()));

    if (!selected.empty() || GetSelectedItemCount() > 0) {
        SetRowStateQuietly(-1, 0, wxLIST_STATE_SELECTED);
        for (long index : selected)
            SetRowStateQuietly(moved(index), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    if (focused >= 0 && focused != row && GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) != moved(focused))
        MoveFocusTo(moved(focused));
    return deleted;
}

wxColour bxBaseList::GetItemTextColour(long row) const
{
    const wxItemAttr* attr = OnGetItemAttr(row);
    return attr ? attr->GetTextColour() : wxColour();
}

bool bxBaseList::DeleteAllItems()
{
    // A list view that deselects its rows as they go deselects no object.
    ++m_MovingRowStates;
    const bool deleted = m_Rows.empty() || wxListCtrl::DeleteAllItems();
    --m_MovingRowStates;
    m_Rows.clear();
    m_RowsOfData.clear();
    m_NumberedBelow = 0;
    if (GetItemCount() != 0)
        SetItemCount(0);
    return deleted;
}

void bxBaseList::SortRows(const std::function<bool(const Row& a, const Row& b)>& before)
{
    if (m_Rows.empty())
        return;
    // The states go with the rows: read by row, set again by the rows' new
    // places, without selection events (nothing changed for the user).
    std::vector<const Row*> selected;
    for (long index : SelectedRowsFrom(0))
        selected.push_back(m_Rows[size_t(index)].get());
    const Row* focused = GetRow(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));

    std::stable_sort(m_Rows.begin(), m_Rows.end(),
                     [&](const std::unique_ptr<Row>& a, const std::unique_ptr<Row>& b) { return before(*a, *b); });
    m_NumberedBelow = 0;
    Renumber();

    if (!selected.empty())
        SetRowStateQuietly(-1, 0, wxLIST_STATE_SELECTED);
    for (const Row* row : selected)
        SetRowStateQuietly(row->index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    if (focused)
        MoveFocusTo(focused->index);
    RefreshItems(0, long(m_Rows.size()) - 1);
}

// --- What the control shows ---

wxString bxBaseList::OnGetItemText(long row, long column) const
{
    const Row* found = GetFilledRow(row);
    if (!found || column < 0 || size_t(column) >= found->texts.size())
        return wxString();
    return found->texts[size_t(column)];
}

int bxBaseList::OnGetItemImage(long row) const { return OnGetItemColumnImage(row, 0); }

int bxBaseList::OnGetItemColumnImage(long row, long column) const
{
    const Row* found = GetFilledRow(row);
    if (!found || column < 0 || size_t(column) >= found->images.size())
        return -1;
    return found->images[size_t(column)];
}

wxItemAttr* bxBaseList::OnGetItemAttr(long row) const
{
    const Row* found = GetFilledRow(row);
    if (!found || found->attr < 0)
        return nullptr;
    return m_Attrs[size_t(found->attr)].get();
}

// --- Columns ---

long bxBaseList::DoInsertColumn(long column, const wxListItem& info)
{
    const long index = wxListCtrl::DoInsertColumn(column, info);
    if (index >= 0)
        for (auto& row : m_Rows) {
            // The first cell stays where it is until there is a second column.
            if (GetColumnCount() == 1)
                continue;
            const size_t at = std::min(size_t(index), row->texts.size());
            row->texts.insert(row->texts.begin() + at, wxString());
            row->images.insert(row->images.begin() + at, -1);
        }
    return index;
}

bool bxBaseList::DeleteColumn(int column)
{
    const bool deleted = wxListCtrl::DeleteColumn(column);
    if (deleted && column >= 0)
        for (auto& row : m_Rows)
            if (size_t(column) < row->texts.size()) {
                row->texts.erase(row->texts.begin() + column);
                row->images.erase(row->images.begin() + column);
            }
    return deleted;
}

#ifdef __WXMSW__
WXDWORD bxBaseList::MSWGetStyle(long style, WXDWORD* exstyle) const
{
    return wxListCtrl::MSWGetStyle(style, exstyle) & ~(LVS_SORTASCENDING | LVS_SORTDESCENDING);
}
#endif

void bxBaseList::PassMouseEventOn(wxMouseEvent& event)
{
    if (event.GetEventType() == wxEVT_LEFT_UP)
        event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    event.Skip();
}

void bxBaseList::OnBaseMouseEvent(wxMouseEvent& event) { PassMouseEventOn(event); }
