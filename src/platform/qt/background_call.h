#pragma once
// Work that waits on the network or the disk runs on a thread of its own; its
// result comes back to the receiver's thread as a queued call. A receiver that is
// gone by then (a closed dialog) never hears of it: the call dies with the
// receiver's connection.
//
//   run_in_background<std::string>(this, [param] { return test_server_connection(param); },
//                                  [this](const std::string& message) { show_message(...); });
#include <QObject>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

template <class Result>
void run_in_background(QObject* receiver, std::function<Result()> work, std::function<void(const Result&)> done,
                       std::function<Result(const std::string&)> on_exception = {})
{
    auto result = std::make_shared<std::optional<Result>>();
    QThread* thread = QThread::create([work = std::move(work), on_exception = std::move(on_exception), result] {
        try {
            *result = work();
        } catch (const std::exception& e) {
            if (on_exception) *result = on_exception(e.what());
        } catch (...) {
            if (on_exception) *result = on_exception("unknown exception");
        }
    });
    // Without a parent: the application never destroys a thread that still runs.
    QObject::connect(thread, &QThread::finished, receiver, [done = std::move(done), result] {
        if (*result) done(**result);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
