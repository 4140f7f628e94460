/*
 * Declares the message list, its entries and their ids. Whoever changes the list through its
 * methods causes one call to the listeners with the whole list, whose last element is the newest
 * message.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Identity of a posted message; 0 means none.
class NotificationId
{
public:
    NotificationId(std::int32_t id = 0) : value(id) {}
    std::int32_t get() const { return value; }
    bool operator==(const NotificationId& other) const { return value == other.value; }
    bool operator!=(const NotificationId& other) const { return value != other.value; }

private:
    std::int32_t value;
};

// A default-made entry has id 0 and stands for "nothing found".
struct NotificationEntry
{
    NotificationId id;
    juce::String text;
    std::int32_t level = 0;
    std::function<void()> onClick;
    bool autoHide = false;
};

// The message list, oldest first. Message thread only; the mutex guards add and remove.
class NotificationData
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void notificationsChanged(const std::vector<NotificationEntry>& entries) = 0;
    };

    NotificationId add(const juce::String& text, int level, const std::function<void()>& onClick, bool autoHide);
    NotificationEntry remove(NotificationId id);
    NotificationEntry extract(NotificationId id);
    bool bringToFront(NotificationId id);
    void popLatest();
    void clear();
    void notifyListeners();

    std::mutex mutex;
    std::int32_t nextId = 1;
    std::vector<NotificationEntry> entries;
    // Raw pointers that are not owned; a listener must take itself off before it is deleted.
    std::vector<Listener*> listeners;
};
