// One piece of work posted to the main thread's event queue at a chosen priority, waiting at most
// once: asking again while it waits adds nothing, so requests made meanwhile fold into one run.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace kesto {

class PostedOnce : public QObject {
public:
    // `priority` orders the run among the other posted events (Qt::EventPriority or any integer).
    PostedOnce(int priority, std::function<void()> work) : priority_(priority), work_(std::move(work)) {}

    void post() {
        if (posted_) return;
        posted_ = true;
        QCoreApplication::postEvent(this, new QEvent(type), priority_);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != type) return QObject::event(event);
        posted_ = false;
        work_();
        return true;
    }

private:
    static constexpr QEvent::Type type = QEvent::User;

    int priority_;
    std::function<void()> work_;
    bool posted_ = false;
};

} // namespace kesto
