#include "platform/ui/LocalNotifications.h"

#include <algorithm>

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"

namespace ui {

namespace {

std::string storePath() {
    return base::files::join(base::files::libraryPath(), LocalNotifications::kFileName);
}

// Unless `list` is what the file holds already. Not synced: the application schedules its
// reminders again at every launch (so the file is swapped with its spare), and a file a system
// crash leaves unreadable reads as none.
void write(const std::vector<LocalNotification>& list) {
    auto values = base::Value::array({});
    for (const auto& n : list) values.append(n.toValue());
    auto written = base::updateFileAtomically(storePath(), base::toJson(values), 0600,
                                              base::FileSync::Unsynced, base::FileSlot::Spare);
    if (!written) LOG_WARNING("local notifications: {}", written.error().description());
}

void sortByFireDate(std::vector<LocalNotification>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.fireDate < b.fireDate; });
}

}  // namespace

base::Value LocalNotification::toValue() const {
    return base::Value::dictionary(
        {{"fireDate", fireDate.seconds()}, {"alertBody", alertBody}, {"soundName", soundName}});
}

std::optional<LocalNotification> LocalNotification::fromValue(const base::Value& value) {
    if (!value.isDictionary()) return std::nullopt;
    const auto& date = value["fireDate"];
    if (!date.isNumber()) return std::nullopt;
    LocalNotification n;
    n.fireDate = base::Time::fromSeconds(date.doubleValue());
    n.alertBody = value["alertBody"].isString() ? value["alertBody"].stringValue() : "";
    n.soundName = value["soundName"].isString() ? value["soundName"].stringValue() : "";
    return n;
}

LocalNotifications::LocalNotifications(Deliver deliver) : deliver_(std::move(deliver)) {}

LocalNotifications::~LocalNotifications() {
    if (timer_) base::RunLoop::main().cancel(*timer_);
    // A write still queued happens now.
    if (queuedWrite_ && base::RunLoop::main().cancel(*queuedWrite_)) write(pending_);
}

std::vector<LocalNotification> LocalNotifications::parse(std::string_view json) {
    std::vector<LocalNotification> out;
    auto parsed = base::parseJson(json);
    if (!parsed || !parsed.value().isArray()) return out;
    for (const auto& item : *parsed.value().getArray())
        if (auto n = LocalNotification::fromValue(item)) out.push_back(std::move(*n));
    sortByFireDate(out);
    return out;
}

void LocalNotifications::load() {
    if (loaded_) return;
    loaded_ = true;
    const auto path = storePath();
    if (base::files::exists(path)) {
        // Kept here only: never a link, nor larger than a list of reminders.
        auto text =
            base::readTextFile(path, base::FileLock::None, base::FileLinks::Refuse, 1 << 20);
        if (text)
            pending_ = parse(text.value());
        else
            LOG_WARNING("local notifications: {}", text.error().description());
    }
    arm();
}

// The changes of one turn of the main loop are written once, after it: start-up cancels the
// reminders and schedules five again.
void LocalNotifications::save() const {
    if (queuedWrite_) base::RunLoop::main().cancel(*queuedWrite_);
    queuedWrite_ = base::RunLoop::main().postDelayed(0, [this] {
        queuedWrite_.reset();
        write(pending_);
    });
}

void LocalNotifications::arm() {
    if (timer_) base::RunLoop::main().cancel(*timer_);
    timer_.reset();
    if (pending_.empty()) return;
    const double delay = std::max(0.0, pending_.front().fireDate - base::Clock::current()->now());
    timer_ = base::RunLoop::main().postDelayed(delay, [this] {
        timer_.reset();
        fireDue();
    });
}

void LocalNotifications::fireDue() {
    const auto now = base::Clock::current()->now();
    std::vector<LocalNotification> due;
    while (!pending_.empty() && pending_.front().fireDate <= now) {
        due.push_back(pending_.front());
        pending_.erase(pending_.begin());
    }
    if (!due.empty()) save();
    arm();
    for (const auto& n : due) deliver_(n);
}

void LocalNotifications::schedule(const LocalNotification& notification) {
    load();
    pending_.push_back(notification);
    sortByFireDate(pending_);
    save();
    arm();
}

// What the file holds goes unread: none of it could fire before it is dropped.
void LocalNotifications::cancelAll() {
    loaded_ = true;
    pending_.clear();
    save();
    arm();
}

const std::vector<LocalNotification>& LocalNotifications::pending() {
    load();
    return pending_;
}

std::optional<LocalNotification> LocalNotifications::take(std::size_t index) {
    load();
    if (index >= pending_.size()) return std::nullopt;
    auto n = pending_[index];
    pending_.erase(pending_.begin() + long(index));
    save();
    arm();
    return n;
}

}  // namespace ui
