/*
 * Owns a set of objects and registers as event handler with each one, so that an object destroyed
 * elsewhere drops out before it could be deleted twice. Membership and registration change
 * together in Adopt, Release and DeleteAll.
 */
#include "Lists/RemovedObjects.h"

#include "Object/Pool.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"

#include <vector>

bxRemovedObjects::bxRemovedObjects()
{
    Bind(bxEVT_OBJECT_DESTROYED, &bxRemovedObjects::OnObjectDestroyed, this);
}

bxRemovedObjects::~bxRemovedObjects() { DeleteAll(); }

void bxRemovedObjects::Adopt(bxObjectWithProperties* object)
{
    // An object already held is not registered a second time.
    if (!object || !m_Objects.insert(object).second)
        return;
    object->AddEventHandler(this);
}

void bxRemovedObjects::Release(bxObjectWithProperties* object)
{
    if (m_Objects.erase(object))
        object->RemoveEventHandler(this);
}

bool bxRemovedObjects::Holds(const bxObjectWithProperties* object) const
{
    return m_Objects.count(const_cast<bxObjectWithProperties*>(object)) != 0;
}

void bxRemovedObjects::DeleteAll(const bxPool* pool)
{
    // Works on a copy because the set is emptied before the deletions start.
    std::vector<bxObjectWithProperties*> objects(m_Objects.begin(), m_Objects.end());
    m_Objects.clear();
    for (bxObjectWithProperties* object : objects) {
        // Objects spared because the pool contains them must not keep this handler either.
        object->RemoveEventHandler(this);
        if (!pool || !pool->Contains(object))
            delete object;
    }
}

void bxRemovedObjects::OnObjectDestroyed(wxCommandEvent& event)
{
    // The object is half gone: only its address may be used.
    m_Objects.erase(reinterpret_cast<bxObjectWithProperties*>(event.GetEventObject()));
}
