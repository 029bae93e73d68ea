// Fuzz target: terminal input bytes through Decode_Input and Input_Decoder.
//
// Input: one byte choosing the terminal family, one choosing how the rest is
// cut into reads, then the bytes the terminal sends. Checked:
//  - Decode_Input consumes at least one and at most the bytes it was given,
//    asks for more only while more may come, and gives well-formed items;
//  - a decision, once taken, stands when more bytes arrive behind it (reads
//    may split anywhere);
//  - Input_Decoder gives the same items whether the bytes come in one read or
//    in many, and resolves everything when forced;
//  - with time passing between reads, the deadlines it reports are never in
//    the past of its last byte and every item it gives is well-formed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace appgen {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "key decoder invariant broken: %s\n", what);
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

void Check_Event(const Input_Event& e) {
  using Kind = Input_Event::Kind;
  switch (e.kind) {
    case Kind::Key:
      Check(e.ch != 0 || e.scan != 0, "a key with neither character nor scan code");
      Check(e.ch == 0 || e.scan == 0, "a key with both character and scan code");
      if (e.extended != Pc_Key::None)
        Check(e.scan == Pc_Key_Scan(e.extended, e.mods), "extended key's scan code");
      break;
    case Kind::Mouse:
      Check(e.button >= 0 && e.button <= 4, "mouse button out of range");
      break;
    case Kind::Text:
      Check(!e.text.empty() && e.text.size() <= 3, "plain letters of a bad length");
      for (char c : e.text) Check(c >= 0x20 && c < 0x7F, "plain letters that are not printable");
      break;
    case Kind::Refused:
    case Kind::Interrupt:
    case Kind::Suspend:
    case Kind::Paste_Start:
    case Kind::Paste_End:
      break;
    default:
      Fail("unknown item kind");
  }
}

bool Same(const Input_Event& a, const Input_Event& b) {
  return a.kind == b.kind && a.ch == b.ch && a.scan == b.scan && a.extended == b.extended &&
         a.mods == b.mods && a.x == b.x && a.y == b.y && a.button == b.button &&
         a.release == b.release && a.motion == b.motion && a.wheel == b.wheel;
}

bool Same(const Decode_Result& a, const Decode_Result& b) {
  return a.status == b.status && a.length == b.length &&
         (a.status != Decode_Result::Status::Event || Same(a.event, b.event));
}

bool Same(const std::vector<Input_Event>& a, const std::vector<Input_Event>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

void Check_Result(const Decode_Result& r, std::size_t size, bool at_end) {
  using Status = Decode_Result::Status;
  if (r.status == Status::Need_More) {
    Check(!at_end, "asks for more bytes at the end of the input");
    return;
  }
  Check(r.length >= 1 && r.length <= size, "consumed length out of range");
  if (r.status == Status::Event) Check_Event(r.event);
}

// Walks Bytes with Decode_Input as a reader would, checking every decision
// also against a shorter view that ends Cut bytes into the item.
void Check_Decode_Walk(std::string_view bytes, Terminal_Family family, std::size_t cut_seed) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::string_view rest = bytes.substr(pos);
    Decode_Result r = Decode_Input(rest, family, false);
    Check_Result(r, rest.size(), false);
    if (r.status == Decode_Result::Status::Need_More) {
      r = Decode_Input(rest, family, true);
      Check_Result(r, rest.size(), true);
    } else {
      // The same bytes with less behind them: if that view decides, it must
      // decide the same way.
      std::size_t shorter = r.length + cut_seed % (rest.size() - r.length + 1);
      if (shorter < rest.size()) {
        Decode_Result s = Decode_Input(rest.substr(0, shorter), family, false);
        Check_Result(s, shorter, false);
        if (s.status != Decode_Result::Status::Need_More)
          Check(Same(s, r), "a decision changes when more bytes follow");
      }
    }
    pos += r.length;
  }
}

std::vector<Input_Event> Decode_In_One_Read(std::string_view bytes, Terminal_Family family) {
  std::vector<Input_Event> out;
  Input_Decoder decoder(family);
  decoder.Feed(bytes, 0, out);
  decoder.Expire(0, out, true);
  Check(!decoder.Deadline().has_value(), "bytes left after a forced expiry");
  return out;
}

// Cuts Bytes into reads of 1..16 bytes, lengths drawn from Seed.
std::vector<Input_Event> Decode_In_Pieces(std::string_view bytes, Terminal_Family family,
                                          std::uint32_t seed) {
  std::vector<Input_Event> out;
  Input_Decoder decoder(family);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    seed = seed * 1103515245u + 12345u;
    std::size_t length = 1 + (seed >> 16) % 16;
    decoder.Feed(bytes.substr(pos, length), 0, out);
    pos += length;
  }
  decoder.Expire(0, out, true);
  Check(!decoder.Deadline().has_value(), "bytes left after a forced expiry");
  return out;
}

// Reads with gaps of virtual time between them, as the terminal host delivers
// them: Expire runs whenever the deadline has come.
void Decode_With_Time(std::string_view bytes, Terminal_Family family, std::uint32_t seed) {
  std::vector<Input_Event> out;
  Input_Decoder decoder(family, Milliseconds(25));
  Nanoseconds now = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    seed = seed * 1103515245u + 12345u;
    std::size_t length = 1 + (seed >> 16) % 8;
    now += Milliseconds(static_cast<std::int64_t>((seed >> 8) % 700));
    decoder.Expire(now, out);
    decoder.Feed(bytes.substr(pos, length), now, out);
    pos += length;
    if (auto deadline = decoder.Deadline()) Check(*deadline > now, "a deadline already past");
  }
  decoder.Expire(now + Milliseconds(1000), out);
  Check(!decoder.Deadline().has_value(), "bytes left after the longest deadline");
  for (const Input_Event& e : out) Check_Event(e);
}

}  // namespace
}  // namespace appgen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace appgen;
  if (size < 2) return 0;
  constexpr Terminal_Family Families[] = {Terminal_Family::Xterm, Terminal_Family::Rxvt,
                                          Terminal_Family::Linux};
  Terminal_Family family = Families[data[0] % 3];
  std::uint32_t seed = data[1];
  std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  if (bytes.empty()) return 0;

  Check_Decode_Walk(bytes, family, seed);
  std::vector<Input_Event> whole = Decode_In_One_Read(bytes, family);
  for (const Input_Event& e : whole) Check_Event(e);
  Check(Same(whole, Decode_In_Pieces(bytes, family, seed)),
        "items differ when the bytes come in several reads");
  Decode_With_Time(bytes, family, seed);
  return 0;
}
