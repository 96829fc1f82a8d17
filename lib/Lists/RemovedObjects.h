// Keeps the objects that a list took out of its pool with "Remove". The
// pool no longer owns them and nobody else does, yet other parts of the
// program may still point at them for a while (an update in progress, for
// example), so they are not deleted at once: they are deleted when the
// list goes, or when the pool is next cleared with its objects deleted (a
// clear that keeps the pool's objects keeps these as well). An object that
// is put back into the pool, or destroyed by someone else, is let go.
#pragma once

#include <wx/event.h>

#include <unordered_set>

class bxObjectWithProperties;
class bxPool;

class bxRemovedObjects : public wxEvtHandler {
public:
    bxRemovedObjects();
    ~bxRemovedObjects() override;
    bxRemovedObjects(const bxRemovedObjects&) = delete;
    bxRemovedObjects& operator=(const bxRemovedObjects&) = delete;

    // Takes the object over; it hears the object's destruction.
    void Adopt(bxObjectWithProperties* object);
    // Gives the object back (it went back into a pool).
    void Release(bxObjectWithProperties* object);
    bool Holds(const bxObjectWithProperties* object) const;
    size_t GetCount() const { return m_Objects.size(); }
    // Deletes every object held, except those that are in the pool again.
    void DeleteAll(const bxPool* pool = nullptr);

private:
    void OnObjectDestroyed(wxCommandEvent& event);

    std::unordered_set<bxObjectWithProperties*> m_Objects;
};
