/*
 * Runs a function on a pthread with a chosen stack size and joins it before returning, so the body
 * may use the caller's locals by reference. Name and body travel to thread_main in a
 * heap-allocated ThreadStart, which the new thread takes over and frees.
 */
#include "named_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <vexil/environment.hpp>

namespace kestrel {
namespace {
struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void* thread_main(void* arg) {
    const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    // The system keeps at most 15 bytes of a thread's name; failure reports use the full one.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    vexil::set_thread_name(start->name);
    start->body();
    return nullptr;
}
}  // namespace

std::expected<void, std::string> run_on_thread(const std::string& name, std::size_t stack_size,
                                               std::function<void()> body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Destroys the attributes on the early error returns as well as at the end.
    struct AttrGuard {
        pthread_attr_t* attr;
        ~AttrGuard() { pthread_attr_destroy(attr); }
    } const guard{&attr};
    if (const int err = pthread_attr_setstacksize(&attr, stack_size); err != 0) {
        return std::unexpected(std::strerror(err));
    }
    auto start = std::make_unique<ThreadStart>(ThreadStart{name, std::move(body)});
    pthread_t thread;
    // `start` stays the owner during the call: if no thread was created, the unique_ptr still
    // frees the data.
    if (const int err = pthread_create(&thread, &attr, thread_main, start.get()); err != 0) {
        return std::unexpected(std::strerror(err));
    }
    start.release();  // the thread owns it now
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace kestrel
