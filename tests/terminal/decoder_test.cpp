#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace appgen {
namespace {

// "c13" a character, "s72" an extended key (0, scan), "m10,5,b0" a mouse
// report (r release, v motion, w wheel), "bell" a refused character,
// "int" Ctrl-C, "tstp" Ctrl-Z; "@2" after a key or a bell: from paste 2.
std::string Describe(const std::vector<Input_Event>& events) {
  std::string s;
  for (const Input_Event& e : events) {
    if (!s.empty()) s += ' ';
    switch (e.kind) {
      case Input_Event::Kind::Key:
        s += e.ch != 0 ? 'c' : 's';
        s += std::to_string(e.ch != 0 ? e.ch : e.scan);
        break;
      case Input_Event::Kind::Mouse:
        s += 'm';
        s += std::to_string(e.x) + "," + std::to_string(e.y) + ",b" + std::to_string(e.button) +
             (e.release ? "r" : "") + (e.motion ? "v" : "") + (e.wheel ? "w" : "");
        break;
      case Input_Event::Kind::Refused:
        s += "bell";
        break;
      case Input_Event::Kind::Interrupt:
        s += "int";
        break;
      case Input_Event::Kind::Suspend:
        s += "tstp";
        break;
      default:
        s += "?";
        break;
    }
    if (e.paste != 0 && e.kind != Input_Event::Kind::Interrupt) {
      s += '@';
      s += std::to_string(e.paste);
    }
  }
  return s;
}

std::string Printable(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == 0x1B)
      s += "ESC ";
    else if (c < 0x20 || c >= 0x7F)
      s += "\\x" + std::to_string(c) + " ";
    else
      s += static_cast<char>(c);
  }
  return s;
}

constexpr Nanoseconds Long_After = Milliseconds(10'000);

// Feeds Chunks one after another, 1 ms apart, then lets the Esc timer run out.
std::string Decode(Terminal_Family family, const std::vector<std::string>& chunks) {
  Input_Decoder decoder(family);
  std::vector<Input_Event> out;
  Nanoseconds t = 0;
  for (const std::string& chunk : chunks) {
    decoder.Expire(t, out);
    decoder.Feed(chunk, t, out);
    t += Milliseconds(1);
  }
  decoder.Expire(t + Long_After, out);
  return Describe(out);
}

struct Case {
  std::string bytes;
  std::string expected;
};

// Each case whole, split in two at every byte, and one byte at a time.
void Check_Family(Terminal_Family family, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("input: " + Printable(c.bytes));
    EXPECT_EQ(Decode(family, {c.bytes}), c.expected);
    for (std::size_t k = 1; k < c.bytes.size(); ++k)
      EXPECT_EQ(Decode(family, {c.bytes.substr(0, k), c.bytes.substr(k)}), c.expected)
          << "split at " << k;
    std::vector<std::string> bytes;
    for (char ch : c.bytes) bytes.emplace_back(1, ch);
    EXPECT_EQ(Decode(family, bytes), c.expected) << "byte by byte";
  }
}

// Keys every terminal sends alike.
const std::vector<Case> Common_Cases = {
    {"a", "c97"},
    {"Z", "c90"},
    {"\x7f", "c8"},
    {"\b", "c8"},
    {"\r", "c13"},
    {"\t", "c9"},
    {"\x01", "c1"},
    {"\x1b[A", "s72"},
    {"\x1b[B", "s80"},
    {"\x1b[C", "s77"},
    {"\x1b[D", "s75"},
    {"\x1bOA", "s72"},
    {"\x1bOB", "s80"},
    {"\x1bOC", "s77"},
    {"\x1bOD", "s75"},
    {"\x1b[2~", "s82"},
    {"\x1b[3~", "s83"},
    {"\x1b[5~", "s73"},
    {"\x1b[6~", "s81"},
    {"\x1b[1~", "s71"},
    {"\x1b[4~", "s79"},
    {"\x1b[17~", "s64"},
    {"\x1b[18~", "s65"},
    {"\x1b[19~", "s66"},
    {"\x1b[20~", "s67"},
    {"\x1b[21~", "s68"},
    {"\x1b[23~", "s133"},
    {"\x1b[24~", "s134"},
    {"\x1b[Z", "s15"},
    {"\x1bq", "s16"},
    {"\x1bp", "s25"},
    {"\x1b"
     "e",
     "s18"},
    {"\x1b"
     "E",
     "s18"},
    {"\x1b"
     "a",
     "s30"},
    {"\x1b"
     "d",
     "s32"},
    {"\x1bl", "s38"},
    {"\x1bz", "s44"},
    {"\x1bm", "s50"},
    {"\x1b"
     "1",
     "s120"},
    {"\x1b"
     "8",
     "s127"},
    {"\x1b"
     "9",
     "s128"},
    {"\x1b"
     "0",
     "s129"},
    {"\x1b-", "s130"},
    {"\x1b=", "s131"},
    {"\x1b\r", "s28"},
    {"\x1b\x7f", "s14"},
    {"\x1b", "c27"},
    {"\x03", "int"},
    {"\x1a", "tstp"},
    {"\x1bO", "s24"},
    {"\x1bP", "s25"},
    // The keypad: keypad 5 (Num Lock off), and the application keypad's
    // characters, whatever parameters come with them.
    {"\x1b[E", "s76"},
    {"\x1bOE", "s76"},
    {"\x1b[2;5E", "s76"},
    {"\x1bOp", "c48"},
    {"\x1bOt", "c52"},
    {"\x1bOy", "c57"},
    {"\x1bOM", "c13"},
    {"\x1bOj", "c42"},
    {"\x1bOk", "c43"},
    {"\x1bOl", "c44"},
    {"\x1bOm", "c45"},
    {"\x1bOn", "c46"},
    {"\x1bOo", "c47"},
    {"\x1bOX", "c61"},
    {"\x1bO5j", "c42"},
    // ESC before a keypad character or keypad 5 is an Esc of its own.
    {"\x1b\x1bOM", "c27 c13"},
    {"\x1b\x1b[E", "c27 s76"},
    {"\x1b[1;5Z", "s15"},
    {"\x1b\x1b[Z", "s165"},
    // Alt with a key sequence: ESC before it.
    {"\x1b\x1b[15~", "s108"},
    {"\x1b\x1b[24~", "s140"},
    {"\x1b\x1bOP", "s104"},
};

// xterm and what follows its conventions: tmux, screen, VTE, PuTTY.
const std::vector<Case> Xterm_Cases = {
    {"\x1b[H", "s71"},      {"\x1b[F", "s79"},      {"\x1bOH", "s71"},      {"\x1bOF", "s79"},
    {"\x1bOP", "s59"},      {"\x1bOQ", "s60"},      {"\x1bOR", "s61"},      {"\x1bOS", "s62"},
    {"\x1b[11~", "s59"},    {"\x1b[14~", "s62"},    {"\x1b[15~", "s63"},    {"\x1b[1;5D", "s115"},
    {"\x1b[1;5C", "s116"},  {"\x1b[1;5H", "s119"},  {"\x1b[1;5F", "s117"},  {"\x1b[5;5~", "s132"},
    {"\x1b[6;5~", "s118"},  {"\x1b[1;5A", "s141"},  {"\x1b[1;2A", "s72"},   {"\x1b[1;3D", "s155"},
    {"\x1b[1;2P", "s84"},   {"\x1b[1;5Q", "s95"},   {"\x1b[1;3S", "s107"},  {"\x1b[15;2~", "s88"},
    {"\x1b[21;2~", "s93"},  {"\x1b[17;5~", "s99"},  {"\x1b[21;5~", "s103"}, {"\x1b[15;3~", "s108"},
    {"\x1b[21;3~", "s113"}, {"\x1b[23;2~", "s135"}, {"\x1b[24;2~", "s136"}, {"\x1b[23;5~", "s137"},
    {"\x1b[24;5~", "s138"}, {"\x1b[23;3~", "s139"}, {"\x1b[24;3~", "s140"}, {"\x1bO2P", "s84"},
    {"\x1bO1;5Q", "s95"},   {"\x1b[1;7D", "s155"},  {"\x1b[1;6R", "s96"},   {"\x1b[1;9A", "s152"},
    {"\x1b[25~", "s86"},    {"\x1b[34~", "s93"},    {"\x1b\t", "s165"},     {"\x1b[3;5~", "s147"},
    {"\x1b[2;3~", "s162"},
};

// rxvt: Shift and Ctrl with the arrows as CSI a..d (no key with parameters)
// and SS3 a..d, modifiers in the final byte of CSI n ~.
const std::vector<Case> Rxvt_Cases = {
    {"\x1b[7~", "s71"},       {"\x1b[8~", "s79"},     {"\x1b[11~", "s59"},
    {"\x1b[12~", "s60"},      {"\x1b[13~", "s61"},    {"\x1b[14~", "s62"},
    {"\x1b[15~", "s63"},      {"\x1b[25~", "s86"},    {"\x1b[26~", "s87"},
    {"\x1b[28~", "s88"},      {"\x1b[34~", "s93"},    {"\x1b[23$", "s135"},
    {"\x1b[24$", "s136"},     {"\x1b[11^", "s94"},    {"\x1b[21^", "s103"},
    {"\x1b[23^", "s137"},     {"\x1b[24^", "s138"},   {"\x1bOd", "s115"},
    {"\x1bOc", "s116"},       {"\x1bOa", "s141"},     {"\x1b[a", "s72"},
    {"\x1b[d", "s75"},        {"\x1b[7^", "s119"},    {"\x1b[8^", "s117"},
    {"\x1b[5^", "s132"},      {"\x1b[6^", "s118"},    {"\x1b[2$", "s82"},
    {"\x1b[7$", "s71"},       {"\x1b[11@", "s94"},    {"\x1b\x1b[11~", "s104"},
    {"\x1b\x1b[23~", "s139"}, {"\x1b\x1b[A", "s152"}, {"\x1b[b", "s80"},
    {"\x1b[c", "s77"},        {"\x1bOb", "s145"},     {"\x1b[1ax", "c120"},
    {"\x1b[1;2dx", "c120"},   {"\x1b\x1b[a", "s152"}, {"\x1b\x1bOd", "s155"},
    {"\x1b[2@", "s146"},
};

const std::vector<Case> Linux_Cases = {
    {"\x1b[[A", "s59"},      {"\x1b[[B", "s60"},  {"\x1b[[C", "s61"},  {"\x1b[[D", "s62"},
    {"\x1b[[E", "s63"},      {"\x1b[17~", "s64"}, {"\x1b[21~", "s68"}, {"\x1b[23~", "s133"},
    {"\x1b[25~", "s84"},     {"\x1b[26~", "s85"}, {"\x1b[28~", "s86"}, {"\x1b[34~", "s91"},
    {"\x1b\t", "s15"},       {"\x1b[G", "s76"},   {"\x1b[1~", "s71"},  {"\x1b[4~", "s79"},
    {"\x1b\x1b[[A", "s104"},
};

TEST(KeyDecoder, XtermTmuxAndScreenKeys) {
  Check_Family(Terminal_Family::Xterm, Common_Cases);
  Check_Family(Terminal_Family::Xterm, Xterm_Cases);
}

TEST(KeyDecoder, RxvtKeys) {
  Check_Family(Terminal_Family::Rxvt, Common_Cases);
  Check_Family(Terminal_Family::Rxvt, Rxvt_Cases);
}

TEST(KeyDecoder, LinuxConsoleKeys) {
  Check_Family(Terminal_Family::Linux, Common_Cases);
  Check_Family(Terminal_Family::Linux, Linux_Cases);
}

TEST(KeyDecoder, FamilyFromTerm) {
  EXPECT_EQ(Family_Of_Term("xterm-256color"), Terminal_Family::Xterm);
  EXPECT_EQ(Family_Of_Term("tmux-256color"), Terminal_Family::Xterm);
  EXPECT_EQ(Family_Of_Term("screen"), Terminal_Family::Xterm);
  EXPECT_EQ(Family_Of_Term("rxvt-unicode-256color"), Terminal_Family::Rxvt);
  EXPECT_EQ(Family_Of_Term("linux"), Terminal_Family::Linux);
}

TEST(KeyDecoder, UnknownMalformedAndAbortedSequencesLeakNothing) {
  // Each is followed by x, which must arrive (the sequence ate no more than its own).
  const std::vector<Case> cases = {
      {"\x1b[99~x", "c120"},
      {"\x1b[?1;2cx", "c120"},
      {"\x1b[>0;95;0cx", "c120"},
      {"\x1b[?2026;2$yx", "c120"},
      {"\x1b[38:2:1mx", "c120"},
      {"\x1b[1;2;3;4;5;6Ax", "c120"},
      {"\x1b[1 2Ax", "c120"},
      {"\x1b]11;rgb:0000/0000/0000\ax", "c120"},
      {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\x", "c120"},
      {"\x1bP1$r0m\x1b\\x", "c120"},
      {"\x1b_Gi=1;OK\x1b\\x", "c120"},
      {"\x1b[<0;1;2;3Mx", "c120"},
      {"\x1b[[Zx", "c120"},
      {"\x1bO5Zx", "c120"},
      {"\x1b[27;5;9~x", "c120"},
      // Aborted by a control byte or a new ESC: the byte counts afresh.
      {"\x1b[1;\x1b[A", "s72"},
      {"\x1b[12\rx", "c13 c120"},
      {"\x1bO\x1b[B", "s80"},
      {"\x1b[\x03", "int"},
  };
  Check_Family(Terminal_Family::Xterm, cases);
}

// UTF-8 letters with marks are typed as their plain letters, one key each;
// a combining accent is left out; what has no plain form rings the bell.
TEST(KeyDecoder, LettersWithMarksAreTypedAsPlainLetters) {
  const std::vector<Case> cases = {
      {"Jos\xc3\xa9 Zo\xc3\xab", "c74 c111 c115 c101 c32 c90 c111 c101"},
      {"\xc3\x9f", "c115 c115"},                      // ß
      {"\xe2\x80\xa6", "c46 c46 c46"},                // …
      {"\xe2\x80\x9cx\xe2\x80\x9d", "c34 c120 c34"},  // “x”
      {"e\xcc\x81t", "c101 c116"},                    // e and a combining acute
      {"\xe1\xbb\x85", "c101"},                       // ễ
      {"\xe2\x82\xac", "bell"},                       // €
      {"\xf0\x9f\x98\x80x", "bell c120"},
      {"\xff"
       "a",
       "bell c97"},
      {"\xc3"
       "a",
       "bell c97"},
      {"\xe0\x80\xaf", "bell"},  // an overlong '/'
      {"\xed\xa0\x80", "bell"},  // a surrogate
      // Alt with a letter with marks is Alt with its letter.
      {"\x1b\xc3\xa9", "s18"},
      {"\x1b\xc3\x9f", "bell"},
  };
  Check_Family(Terminal_Family::Xterm, cases);
}

TEST(KeyDecoder, BracketedPasteArrivesAsTypedCharacters) {
  const std::vector<Case> cases = {
      {"\x1b[200~ab\r\ncd\ne\rf\x1b[201~x",
       "c97@1 c98@1 c13@1 c99@1 c100@1 c13@1 c101@1 c13@1 c102@1 c120"},
      // Inside a paste no key sequence or Esc acts; a tab is a space.
      {"\x1b[200~\x1b[A\x1b\x1a\t\x01\xe2\x82\xacz\x1b[201~", "c32@1 bell@1 c122@1"},
      // A letter with marks pasted is its plain letters, from the paste.
      {"\x1b[200~M\xc3\xbcller \xc3\x9f\x1b[201~",
       "c77@1 c117@1 c108@1 c108@1 c101@1 c114@1 c32@1 c115@1 c115@1"},
      // Ctrl-C does, whatever came before it.
      {"\x1b[200~ab\x03"
       "c\x1b[201~",
       "c97@1 c98@1 int c99@1"},
      {"\x1b[200~a\x1b\x03", "c97@1 int"},
      // Each paste has its number; a start marker inside one is no new paste.
      {"\x1b[200~a\x1b[200~b\x1b[201~\tc\x1b[200~\t\x1b[201~\xe2\x82\xac",
       "c97@1 c98@1 c9 c99 c32@2 bell"},
      {"\x1b\x03", "int"},
  };
  Check_Family(Terminal_Family::Xterm, cases);
}

// A paste whose end marker never comes (cut off by the terminal) ends after a
// quiet gap; keys act again after it.
TEST(KeyDecoder, PasteWithoutEndMarkerEndsByItself) {
  const Nanoseconds gap = Input_Decoder::Paste_Gap;
  Input_Decoder decoder(Terminal_Family::Xterm);
  std::vector<Input_Event> out;
  decoder.Feed("\x1b[200~ab", 0, out);
  decoder.Feed("\x1b[B\x1b[<0;1;1M", gap - 1, out);  // bytes keep it going
  ASSERT_EQ(decoder.Deadline(), 2 * gap - 1);
  decoder.Expire(2 * gap - 2, out);
  EXPECT_TRUE(decoder.In_Paste());
  decoder.Expire(2 * gap - 1, out);
  EXPECT_FALSE(decoder.In_Paste());
  EXPECT_FALSE(decoder.Deadline().has_value());
  decoder.Feed("\x1b[A\x1b[<0;1;1M\r", 2 * gap, out);
  decoder.Feed("\x1b", 2 * gap, out);
  decoder.Expire(3 * gap, out);
  EXPECT_EQ(Describe(out), "c97@1 c98@1 s72 m1,1,b0 c13 c27");
}

// A marked paste stays text however long it is: past 64 KiB an F10, Ctrl-Z,
// Alt and a mouse report in it do nothing and Ctrl-C still ends the program;
// after its end marker keys act again. The decoder keeps only what it cannot
// decode yet, never the paste.
TEST(KeyDecoder, AMarkedPasteStaysTextHoweverLong) {
  const std::vector<Case> cases = {
      {"\x1b[21~z", "c122@1"},
      {"\x1a\x1b[2", ""},  // an F10 cut off at the end: dropped
                           // whole
      {"\x1bx\x1b[<0;1;1M\x1b[B", ""},
      {"\x03", "int"},
      {"\x1b[201~\x1b[21~\x1a", "s68 tstp"},
  };
  const std::size_t filler = 200'000;
  for (const Case& c : cases) {
    Input_Decoder decoder(Terminal_Family::Xterm);
    std::vector<Input_Event> out;
    decoder.Feed("\x1b[200~", 0, out);
    const std::string chunk(4096, 'a');
    std::size_t keys = 0;
    Nanoseconds now = 0;
    for (std::size_t sent = 0; sent < filler; sent += chunk.size()) {
      decoder.Feed(chunk, now += Milliseconds(1), out);
      keys += out.size();
      out.clear();
    }
    EXPECT_TRUE(decoder.In_Paste());
    EXPECT_EQ(keys, (filler + chunk.size() - 1) / chunk.size() * chunk.size());
    for (char b : c.bytes) {  // split at every byte
      decoder.Feed(std::string(1, b), now += Milliseconds(1), out);
      EXPECT_LE(decoder.Bytes_Kept(), Input_Decoder::Sequence_Limit);
    }
    decoder.Expire(now + Long_After, out);
    EXPECT_EQ(Describe(out), c.expected) << Printable(c.bytes);
  }
}

// Esc followed by more in one read: no typed key is lost, and a control
// string is taken only where a terminal can be sending one.
TEST(KeyDecoder, EscFollowedByMoreLosesNoKeys) {
  const std::vector<Case> cases = {
      {"\x1b\x1b", "c27 c27"},
      {"\x1b\x1b\x1b", "c27 c27 c27"},
      {"\x1b\x1bx", "c27 s45"},
      {"\x1b\x1b[200~a\x1b[201~", "c27 c97@1"},
      {"\x1bPat Smith", "s25 c97 c116 c32 c83 c109 c105 c116 c104"},
      {"\x1bXy", "s45 c121"},
      {"\x1b]", "s27"},
      {"\x1b_a\rb", "c97 c13 c98"},
      {"\x1b^hi\x1bx", "c104 c105 s45"},
      {"\x1bPab\x1b", "s25 c97 c98 c27"},
      {"\x1b]0;title\x03", "s27 c48 c59 c116 c105 c116 c108 c101 int"},
      // Whole and well-formed, with the terminator: a string, dropped.
      {"\x1bP1$r0m\x1b\\x", "c120"},
      {"\x1b]11;rgb:0/0/0\ax", "c120"},
  };
  Check_Family(Terminal_Family::Xterm, cases);
  Check_Family(Terminal_Family::Rxvt, {{"\x1b\x1b", "c27 c27"}, {"\x1b\x1b[A", "s152"}});

  // A reply the program asked for is awaited when its terminator comes late
  // (and cut off by a control byte); unasked, the same bytes were typed.
  for (bool asked : {true, false}) {
    Input_Decoder decoder(Terminal_Family::Xterm);
    decoder.Expect_Reply_Until(asked ? Milliseconds(200) : 0);
    std::vector<Input_Event> out;
    decoder.Feed("\x1bP1$r0m", 0, out);
    decoder.Expire(Milliseconds(100), out);
    decoder.Feed("\x1b\\x", Milliseconds(100), out);
    decoder.Feed("\x1b]1\rz", Milliseconds(100), out);
    decoder.Expire(Long_After, out);
    EXPECT_EQ(Describe(out),
              asked ? "c120 c13 c122" : "s25 c49 c36 c114 c48 c109 s43 c120 s27 c49 c13 c122")
        << (asked ? "asked" : "unasked");
  }
}

TEST(KeyDecoder, MouseReports) {
  const std::vector<Case> cases = {
      {"\x1b[<0;10;5M", "m10,5,b0"},
      {"\x1b[<0;10;5m", "m10,5,b0r"},
      {"\x1b[<2;1;1M", "m1,1,b2"},
      {"\x1b[<35;300;6M", "m300,6,b3v"},
      {"\x1b[<32;7;8M", "m7,8,b0v"},
      {"\x1b[<64;3;3M", "m3,3,b0w"},
      {"\x1b[M !!", "m1,1,b0"},
      {"\x1b[M#\x2a\x25", "m10,5,b3r"},
      {"\x1b[MC!!", "m1,1,b3v"},
      // The extra buttons 8-11 ("back", "forward") are no left or right button.
      {"\x1b[<128;5;6M", "m5,6,b4"},
      {"\x1b[<129;5;6m", "m5,6,b4r"},
      {"\x1b[<130;5;6M", "m5,6,b4"},
      {"\x1b[<131;5;6M", "m5,6,b4"},
      {"\x1b[<160;5;6M", "m5,6,b4v"},
      {"\x1b[M\xa3%&", "m5,6,b4"},
      // A control byte among X10's raw bytes aborts the report.
      {"\x1b[M \x03", "int"},
  };
  Check_Family(Terminal_Family::Xterm, cases);
}

TEST(KeyDecoder, LoneEscIsEscAfterItsDelayAndNotBefore) {
  Input_Decoder decoder(Terminal_Family::Xterm, Milliseconds(50));
  std::vector<Input_Event> out;
  decoder.Feed("\x1b", 0, out);
  decoder.Expire(Milliseconds(49), out);
  EXPECT_EQ(Describe(out), "");
  decoder.Expire(Milliseconds(50), out);
  EXPECT_EQ(Describe(out), "c27");

  // The rest of a sequence arriving within the delay makes it a key.
  out.clear();
  decoder.Feed("\x1b", Milliseconds(100), out);
  decoder.Expire(Milliseconds(149), out);
  decoder.Feed("[A", Milliseconds(149), out);
  EXPECT_EQ(Describe(out), "s72");

  // A started CSI is given longer to complete than a lone ESC, then dropped whole.
  out.clear();
  decoder.Feed("\x1b[1;5", Milliseconds(200), out);
  decoder.Expire(Milliseconds(300), out);
  EXPECT_EQ(Describe(out), "");
  decoder.Feed("D", Milliseconds(300), out);
  EXPECT_EQ(Describe(out), "s115");
  decoder.Feed("\x1b[1;5", Milliseconds(400), out);
  decoder.Expire(Milliseconds(400) + Input_Decoder::Sequence_Timeout, out);
  EXPECT_EQ(Describe(out), "s115");
  EXPECT_FALSE(decoder.Deadline().has_value());
}

// Arbitrary bytes in arbitrary pieces: no crash, no hang, nothing left
// waiting at the end, and no Esc but from an ESC that ended a read or stood
// before another ESC (unknown and broken sequences never leak one).
TEST(KeyDecoder, RandomInputNeverLeaksEsc) {
  std::mt19937 random(20240611);
  const std::string alphabet =
      "\x1b\x1b\x1b[[O<;;0123456789~$^@MmABCDPZa\x07\\]P_\r\n\t\x03\x1a\x7f";
  for (Terminal_Family family :
       {Terminal_Family::Xterm, Terminal_Family::Rxvt, Terminal_Family::Linux}) {
    for (int round = 0; round < 3000; ++round) {
      Input_Decoder decoder(family);
      std::vector<Input_Event> out;
      std::string fed;
      int esc_sources = 0;
      Nanoseconds t = 0;
      int chunks = 1 + static_cast<int>(random() % 6);
      for (int k = 0; k < chunks; ++k) {
        std::string chunk;
        int length = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i)
          chunk += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                     : alphabet[random() % alphabet.size()];
        for (std::size_t i = 0; i < chunk.size(); ++i)
          esc_sources += chunk[i] == '\x1b' && (i + 1 == chunk.size() || chunk[i + 1] == '\x1b');
        fed += chunk;
        decoder.Feed(chunk, t, out);
        t += Milliseconds(static_cast<int>(random() % 80));
        decoder.Expire(t, out);
      }
      decoder.Expire(t + Long_After, out, true);
      ASSERT_FALSE(decoder.Deadline().has_value());
      int escs = 0;
      for (const Input_Event& e : out) escs += e.kind == Input_Event::Kind::Key && e.ch == 27;
      ASSERT_LE(escs, esc_sources) << Printable(fed);
    }
  }
}

}  // namespace
}  // namespace appgen
