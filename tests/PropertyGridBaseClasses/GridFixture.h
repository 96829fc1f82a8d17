// A toolkit property grid in a frame: grid items must sit in a grid before
// they can be read as text.
#pragma once

#include <wx/frame.h>
#include <wx/propgrid/propgrid.h>

namespace nfutest {

class GridFixture {
public:
    GridFixture() : m_Frame(new wxFrame(nullptr, wxID_ANY, "grid")), m_Grid(new wxPropertyGrid(m_Frame)) {}
    ~GridFixture() { m_Frame->Destroy(); }
    GridFixture(const GridFixture&) = delete;
    GridFixture& operator=(const GridFixture&) = delete;

    wxPropertyGrid* Grid() const { return m_Grid; }
    // Appends the item (the grid owns it) and returns it.
    template <typename Item>
    Item* Attach(Item* item)
    {
        m_Grid->Append(item);
        return item;
    }

private:
    wxFrame* m_Frame;
    wxPropertyGrid* m_Grid;
};

}  // namespace nfutest
