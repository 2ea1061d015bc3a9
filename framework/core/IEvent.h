#pragma once

namespace Larkspan {

// Marker of an event that carries no data: the type alone is the event.
struct IEvent {};

// Marker of an event that carries data: the poster builds one value and every listener gets it.
struct IEventWithData {};

}  // namespace Larkspan
