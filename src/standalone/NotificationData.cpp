/*
 * Keeps the posted messages in order, newest at the back, and tells the listeners after a change.
 * Lookups go by id, and a missing message comes back as a default entry with id 0.
 */
#include "standalone/NotificationData.h"

#include <algorithm>
#include <limits>

NotificationId NotificationData::add(const juce::String& text, int level, const std::function<void()>& onClick,
                                     bool autoHide)
{
    std::lock_guard<std::mutex> lock(mutex);
    const NotificationId id(nextId);
    entries.push_back({ id, text, level, onClick, autoHide });
    // Wrap before the counter overflows; 0 stays reserved for "no message".
    nextId = nextId == std::numeric_limits<std::int32_t>::max() ? 1 : nextId + 1;
    // Runs with the mutex held, and std::mutex is not recursive, so a listener must not call add
    // or remove from its callback.
    notifyListeners();
    return id;
}

NotificationEntry NotificationData::remove(NotificationId id)
{
    if (id == NotificationId())
        return {};
    const auto found = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e.id == id; });
    if (found == entries.end())
        return {};
    std::lock_guard<std::mutex> lock(mutex);
    auto removed = extract(id);
    notifyListeners();
    return removed;
}

// Takes an entry out without locking or notifying. That lets remove call it under its own lock,
// and lets bringToFront put the entry back before listeners are told, so they see one change.
NotificationEntry NotificationData::extract(NotificationId id)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e.id == id; });
    if (found == entries.end())
        return {};
    auto entry = std::move(*found);
    entries.erase(found);
    return entry;
}

bool NotificationData::bringToFront(NotificationId id)
{
    if (id == NotificationId())
        return false;
    auto entry = extract(id);
    if (entry.id == NotificationId())
        return false;
    entries.push_back(std::move(entry));
    notifyListeners();
    return true;
}

void NotificationData::popLatest()
{
    if (entries.empty())
        return;
    entries.pop_back();
    notifyListeners();
}

void NotificationData::clear()
{
    if (entries.empty())
        return;
    entries.clear();
    notifyListeners();
}

void NotificationData::notifyListeners()
{
    for (auto* listener : listeners)
        listener->notificationsChanged(entries);
}
