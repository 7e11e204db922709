#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class Db;

// A read that takes long (sums over millions of lines) runs on a connection of its own in another
// thread, so a window shows its first rows at once and its figures when they come. The
// connection opens the same data file or server database as the program's, as the same user.
namespace background {

// Runs work on a connection of its own in a pooled thread: it gets that connection, or null when
// none could be opened. Used by read() below.
void runOnOwnConnection(Db& db, std::function<void(Db*)> work);
// Runs fn in the main thread, from any thread.
void inMainThread(std::function<void()> fn);

// Runs read(connection) in another thread and hands its result to done in the main thread,
// unless context is gone by then. No result (nullopt) when no connection could be opened or the
// read threw.
template <typename T>
void read(Db& db, QObject* context, std::function<T(Db&)> fn, std::function<void(std::optional<T>)> done) {
    QPointer<QObject> guard(context);
    runOnOwnConnection(db, [guard, fn = std::move(fn), done = std::move(done)](Db* own) mutable {
        auto result = std::make_shared<std::optional<T>>();
        if (own) {
            try {
                *result = fn(*own);
            } catch (...) {
                result->reset();
            }
        }
        inMainThread([guard, done = std::move(done), result] {
            if (guard)
                done(*result);
        });
    });
}

} // namespace background
