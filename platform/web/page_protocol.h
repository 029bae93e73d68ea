// The numbers the web host and the page's script pass each other: the kinds
// of input event the page queues, and the page's answer to whether a host
// call is replayed from the stored run. The page's copy of them
// (page_protocol.js) is written from these when the page is built
// (platform/web/tools/protocol_js.cpp), so the two cannot drift apart.
#pragma once

namespace appgen {

// An input event: a key [character, scan code], a mouse move [dx, dy] or a
// mouse button [which, down].
enum Page_Event_Kind { Key_Event = 0, Move_Event = 1, Button_Event = 2 };

// Whether a host call is replayed: no (live from here), yes (the replay goes
// on), or the stored run is not this program's (the run ends, unseen).
enum Replay_Answer { Replay_Live = 0, Replay_Goes_On = 1, Replay_Failed = 2 };

}  // namespace appgen
