#pragma once

// The edge between Qt's event loop and the program's actions. No widget header
// here: logic may run guarded work too.

#include "platform/ui/dialogs.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace zav::ui {

// Runs `action`. Any exception escaping it ends the action there: any program error,
// std::exception and everything else is shown through `dialogs.error()` as the
// standard error box; SessionExit ends it quietly. Once the box is closed, an
// action that ran inside no other guarded action is followed by what
// setAfterFailure() set for `dialogs`, with the error's text: with everything
// unwound, the program may then offer a remedy. Never throws. Returns true
// when the action ran to its end.
bool guard(Dialogs& dialogs, const std::function<void()>& action) noexcept;

// What follows the error box of a guarded action on `dialogs` that failed:
// the program sets it to offer what can be done about `failure`, the error's
// text (the repair of a damaged database). One per `dialogs`, set by `owner`;
// clearAfterFailure(dialogs, owner) ends it. Window thread only.
void setAfterFailure(Dialogs& dialogs, const void* owner, std::function<void(const QString& failure)> followUp);
void clearAfterFailure(Dialogs& dialogs, const void* owner);

namespace detail {

template <typename Handler, typename Args, std::size_t... I>
void callWith(Handler& handler, const Args& args, std::index_sequence<I...>)
{
    handler(std::get<I>(args)...);
}

// Calls `handler` with the longest leading part of `args` that it takes.
template <std::size_t N, typename Handler, typename Args>
void callWithLeading(Handler& handler, const Args& args)
{
    constexpr auto take = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::is_invocable_v<Handler&, std::tuple_element_t<I, Args>...>;
    };
    if constexpr (take(std::make_index_sequence<N>{})) {
        callWith(handler, args, std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the handler cannot take the signal's arguments");
        if constexpr (N > 0)
            callWithLeading<N - 1>(handler, args);
    }
}

}  // namespace detail

// Connects `signal` of `sender` to `handler` through the guard, with `context`
// owning the connection; `dialogs` must outlive it. The handler takes the
// signal's arguments, or a leading part of them, or none.
//   connectGuarded(button, &QPushButton::clicked, this, dialogs, [this] { save(); });
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, const QObject* context, Dialogs& dialogs,
                                       Handler handler)
{
    return QObject::connect(sender, signal, context,
                            [&dialogs, handler = std::move(handler)](const auto&... args) mutable -> void {
                                const auto all = std::forward_as_tuple(args...);
                                guard(dialogs, [&] { detail::callWithLeading<sizeof...(args)>(handler, all); });
                            });
}

}  // namespace zav::ui
