// probe.exe: reads and presses the windows and controls of other programs for the end-to-end
// tests. One command per call; the answer is one JSON document (UTF-8) on stdout.
// Exit codes: 0 done, 1 the window or control was not found, 2 bad arguments.

#include <windows.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/win32/text.h"

namespace {

using vyr::win32::Utf8;

// Besides a missing window or control, this code covers whatever else goes through NotFound, such
// as a registry write that is refused or a helper window that cannot be created.
constexpr int kExitNotFound = 1;
constexpr int kExitBadArguments = 2;
// How long a message sent to another program may take; a program that shows a modal dialog in
// answer to a click would otherwise keep the probe waiting until the dialog is closed.
constexpr UINT kSendTimeoutMs = 3000;

// ---------------------------------------------------------------------------------------------
// Text

std::wstring StripAmpersands(std::wstring_view text) {
  // Button captions mark their access key with an ampersand, so "&Yes" has to lose it before it
  // can match a plain "Yes". Doubled ampersands vanish as well, so both sides of a comparison must
  // be stripped.
  std::wstring out;
  for (const wchar_t c : text) {
    if (c != L'&') out += c;
  }
  return out;
}

// The comparison is ordinal, so the user's locale has no influence on it. The lengths are passed
// explicitly because a view need not end in a null character.
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// ---------------------------------------------------------------------------------------------
// JSON: a document is built as text, one value after another; Json keeps the commas right.

class Json {
 public:
  Json& BeginObject() { return Open('{'); }
  Json& EndObject() { return Close('}'); }
  Json& BeginArray() { return Open('['); }
  Json& EndArray() { return Close(']'); }

  // The flag set here makes the next value follow the colon without a comma. A key must therefore
  // be followed by exactly one value, object or array before the next key.
  Json& Key(std::string_view key) {
    Separate();
    String(key);
    text_ += ':';
    afterKey_ = true;
    return *this;
  }
  Json& Value(std::string_view s) {
    Separate();
    String(s);
    return *this;
  }
  // The temporary UTF-8 string lives until the end of the full expression, long enough for String
  // to copy it into the document.
  Json& Value(std::wstring_view s) { return Value(std::string_view(Utf8(s))); }
  // Without the pointer overloads a literal would choose Value(bool), because the built-in
  // conversion from pointer to bool ranks above the one to a string view, and the output would be
  // true instead of the text.
  Json& Value(const wchar_t* s) { return Value(std::wstring_view(s)); }
  Json& Value(const char* s) { return Value(std::string_view(s)); }
  Json& Value(bool b) { return Raw(b ? "true" : "false"); }
  Json& Value(long long n) { return Raw(std::to_string(n)); }
  Json& Value(unsigned long long n) { return Raw(std::to_string(n)); }
  // The narrower integer types need overloads of their own: an int converts equally well to bool,
  // long long and unsigned long long, so the call would be ambiguous.
  Json& Value(int n) { return Value(static_cast<long long>(n)); }
  Json& Value(long n) { return Value(static_cast<long long>(n)); }
  Json& Value(unsigned n) { return Value(static_cast<unsigned long long>(n)); }
  Json& Value(unsigned long n) { return Value(static_cast<unsigned long long>(n)); }
  Json& Null() { return Raw("null"); }

  // The type of the value picks the Value overload, so a number that should print as unsigned has
  // to arrive here as an unsigned type.
  template <typename T>
  Json& Field(std::string_view key, const T& value) {
    Key(key);
    return Value(value);
  }

  const std::string& Text() const { return text_; }

 private:
  // Separate runs first because the new container is itself an element of the one around it; only
  // then does first_ start afresh for its contents.
  Json& Open(char c) {
    Separate();
    text_ += c;
    first_ = true;
    return *this;
  }
  // A closed container counts as an element of its parent, so first_ becomes false even when the
  // container was empty. That is why one flag is enough without a stack: in [[],1] the inner close
  // clears it, and the 1 gets its comma.
  Json& Close(char c) {
    text_ += c;
    first_ = false;
    return *this;
  }
  Json& Raw(std::string_view s) {
    Separate();
    text_ += s;
    return *this;
  }
  // Runs before anything that begins an element. For {"a":1,"b":2} the key a follows the brace and
  // gets no comma, the 1 follows a key and gets none, and the key b finds both flags false and
  // gets one.
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
    } else if (!first_) {
      text_ += ',';
    }
    first_ = false;
  }
  // Expects UTF-8. Bytes from 0x80 up pass through unchanged, so multi-byte characters stay whole.
  void String(std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    text_ += '"';
    for (const char ch : s) {
      // Where char is signed, bytes from 0x80 up would be negative, pass the test for control
      // characters below and give wrong indexes into kHex.
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"': text_ += "\\\""; break;
        case '\\': text_ += "\\\\"; break;
        case '\n': text_ += "\\n"; break;
        case '\r': text_ += "\\r"; break;
        case '\t': text_ += "\\t"; break;
        case '\b': text_ += "\\b"; break;
        case '\f': text_ += "\\f"; break;
        default:
          if (c < 0x20 || c == 0x7F) {
            text_ += "\\u00";
            text_ += kHex[c >> 4];
            text_ += kHex[c & 0xF];
          } else {
            text_ += ch;
          }
      }
    }
    text_ += '"';
  }

  std::string text_;
  bool first_ = true;
  bool afterKey_ = false;
};

// Writes the bytes as they are, with no newline or code page conversion, so the UTF-8 reaches a
// pipe intact. A process without this standard stream has no usable handle, and the text is then
// dropped.
void WriteStd(DWORD which, const std::string& text) {
  HANDLE out = GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Returns the exit code it was given, so a command can end with a single return statement.
int Answer(const Json& json, int code = 0) {
  WriteStd(STD_OUTPUT_HANDLE, json.Text() + "\n");
  return code;
}

// The error goes to stdout as a JSON object, so a caller can parse the output for exit code 1 in
// the same way as for 0.
int NotFound(const std::string& what) {
  Json json;
  json.BeginObject().Field("error", what).EndObject();
  return Answer(json, kExitNotFound);
}

// Writes to stderr alone: with exit code 2 there is no JSON document on stdout. The usage text is
// separate from kCommands and has to be kept in step with it by hand.
int BadArguments(const std::string& why) {
  WriteStd(STD_ERROR_HANDLE, "probe: " + why + "\n");
  WriteStd(STD_ERROR_HANDLE,
           "usage: probe windows | window TITLE | controls TITLE | click TITLE ID | combo-select TITLE ID INDEX |"
           " close TITLE | message TITLE MESSAGE WPARAM LPARAM | minimise TITLE | restore TITLE | move TITLE X Y |"
           " msgbox | msgbox-press TITLE BUTTON |"
           " hotkeys | pixel X Y | cursor | reg-get KEY VALUE | reg-set KEY VALUE DATA | reg-delete KEY [VALUE]\n");
  return kExitBadArguments;
}

// Accepts a decimal number that fills the whole argument: "-5" passes, while "", "12x", "+5", " 5"
// and "0x10" fail, as does a number too large for long long. Use value only after a true result,
// since "12x" stores 12 before it is rejected.
bool ParseInt(const std::wstring& text, long long& value) {
  const std::string narrow = Utf8(text);
  const char* first = narrow.data();
  const char* last = narrow.data() + narrow.size();
  const auto [end, error] = std::from_chars(first, last, value);
  return !narrow.empty() && error == std::errc() && end == last;
}

// ---------------------------------------------------------------------------------------------
// Windows

std::wstring WindowTitle(HWND window) {
  // For another process's window these calls read the caption the system keeps and send no
  // message, so a program that has stopped responding cannot block them. They do not fetch the
  // text of another process's controls, which is what ControlText is for.
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  // The title may change between the two calls, so the number of characters actually copied
  // decides the final length.
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

// The text of a control, through WM_GETTEXT (which another process's control answers itself).
std::wstring ControlText(HWND window) {
  DWORD_PTR length = 0;
  // A control that does not answer in time yields an empty string, which the caller cannot tell
  // from a control without text.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &length)) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied)) {
    return {};
  }
  // Takes the smaller of the two lengths, since the text can change between the messages. It also
  // cuts off the extra character reserved for the terminator.
  text.resize(copied < length ? static_cast<std::size_t>(copied) : static_cast<std::size_t>(length));
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

unsigned long long HandleNumber(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

// Writes left, top, right and bottom in screen coordinates, so width is the third number minus the
// first. Must be called inside an open object, because it adds a key.
void Rect(Json& json, HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  json.Key("rect").BeginArray().Value(r.left).Value(r.top).Value(r.right).Value(r.bottom).EndArray();
}

void DescribeWindow(Json& json, HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // The cast keeps the low 32 bits as an unsigned number: a style of 0x80000000 prints as
  // 2147483648 and not as a negative value.
  const auto style = static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto exStyle = static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  json.BeginObject()
      .Field("hwnd", HandleNumber(window))
      .Field("title", WindowTitle(window))
      .Field("class", ClassName(window))
      .Field("pid", pid);
  Rect(json, window);
  json.Field("visible", IsWindowVisible(window) != FALSE)
      .Field("iconic", IsIconic(window) != FALSE)
      .Field("style", style)
      .Field("exstyle", exStyle)
      .Field("topmost", (exStyle & WS_EX_TOPMOST) != 0)
      .Field("layered", (exStyle & WS_EX_LAYERED) != 0)
      .Field("transparent", (exStyle & WS_EX_TRANSPARENT) != 0)
      .Field("toolwindow", (exStyle & WS_EX_TOOLWINDOW) != 0)
      .Field("foreground", GetForegroundWindow() == window)
      .EndObject();
}

// The enumeration finishes before the function returns, so passing the address of a local vector
// is valid. The result is a snapshot, and a window in it may be gone by the time it is used.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> windows;
  EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// EnumChildWindows also visits children of children, so controls nested inside a panel or page are
// included.
std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> windows;
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// Returns the first match when several controls share an id, as static texts often do with -1. The
// id stays a long long for the comparison, so 4294967297 does not wrap round and match 1.
HWND FindControl(HWND parent, long long id) {
  for (HWND child : Descendants(parent)) {
    if (GetDlgCtrlID(child) == id) return child;
  }
  return nullptr;
}

// The result is 0 both when the message timed out and when the receiver returned 0. Pass completed
// wherever that difference matters.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* completed = nullptr) {
  DWORD_PTR result = 0;
  const bool done = SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs, &result) != 0;
  if (completed != nullptr) *completed = done;
  return static_cast<LRESULT>(result);
}

void DescribeControl(Json& json, HWND control) {
  const std::wstring className = ClassName(control);
  json.BeginObject()
      .Field("hwnd", HandleNumber(control))
      .Field("parent", HandleNumber(GetParent(control)))
      .Field("id", GetDlgCtrlID(control))
      .Field("class", className)
      .Field("text", ControlText(control));
  Rect(json, control);
  json.Field("visible", IsWindowVisible(control) != FALSE)
      .Field("enabled", IsWindowEnabled(control) != FALSE)
      .Field("style", static_cast<unsigned long>(GetWindowLongPtrW(control, GWL_STYLE)));
  // The keys checked, selection and items are written for all controls, with null or an empty
  // array where they do not apply, so the answer has one shape.
  json.Key("checked");
  if (EqualsIgnoringCase(className, L"Button")) {
    json.Value(static_cast<long long>(Send(control, BM_GETCHECK, 0, 0)));
  } else {
    json.Null();
  }
  const bool combo = EqualsIgnoringCase(className, L"ComboBox");
  json.Key("selection");
  if (combo) {
    // An answer of -1 means that no item is selected.
    json.Value(static_cast<long long>(Send(control, CB_GETCURSEL, 0, 0)));
  } else {
    json.Null();
  }
  json.Key("items").BeginArray();
  if (combo) {
    // If the control reports an error the count is negative, and after a timeout it is 0; either
    // way the loop does not run and items stays empty.
    const LRESULT count = Send(control, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const LRESULT length = Send(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
      if (length < 0) {
        // The null holds the place of an unreadable item, so a position in the array remains the
        // index that combo-select takes.
        json.Null();
        continue;
      }
      std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
      const LRESULT copied = Send(control, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
      // An error (negative) or a length beyond the one announced leaves an empty string. Otherwise
      // the resize removes the space reserved for the terminator.
      item.resize(static_cast<std::size_t>(copied >= 0 && copied <= length ? copied : 0));
      json.Value(item);
    }
  }
  json.EndArray().EndObject();
}

// #32770 is the window class the system gives its dialogs. Other dialogs of that class are
// therefore returned along with message boxes.
std::vector<HWND> VisibleDialogs() {
  std::vector<HWND> dialogs;
  for (HWND window : TopLevelWindows()) {
    if (IsWindowVisible(window) && ClassName(window) == L"#32770") dialogs.push_back(window);
  }
  return dialogs;
}

// ---------------------------------------------------------------------------------------------
// Commands. `args` holds the arguments after the command's name.

using Args = std::vector<std::wstring>;

int Windows(const Args&) {
  Json json;
  json.BeginArray();
  for (HWND window : TopLevelWindows()) DescribeWindow(json, window);
  json.EndArray();
  return Answer(json);
}

int Window(const Args& args) {
  // The null class name accepts windows of any class. The title must match as a whole, but without
  // regard to case, and child windows are not searched. Reading args[0] relies on the argument
  // count that wmain checks against kCommands.
  HWND window = FindWindowW(nullptr, args[0].c_str());
  if (window == nullptr) return NotFound("no window titled '" + Utf8(args[0]) + "'");
  Json json;
  DescribeWindow(json, window);
  return Answer(json);
}

int Controls(const Args& args) {
  HWND window = FindWindowW(nullptr, args[0].c_str());
  if (window == nullptr) return NotFound("no window titled '" + Utf8(args[0]) + "'");
  Json json;
  json.BeginArray();
  for (HWND child : Descendants(window)) DescribeControl(json, child);
  json.EndArray();
  return Answer(json);
}

// Finds the window and its control; writes the not-found answer itself when either is missing.
bool FindWindowAndControl(const Args& args, HWND& window, HWND& control, int& exitCode) {
  // The id is parsed before the window is looked up, so a malformed number gives exit code 2 even
  // if the window does not exist. exitCode is set only when the result is false.
  long long id = 0;
  if (!ParseInt(args[1], id)) {
    exitCode = BadArguments("the control id must be a number, got '" + Utf8(args[1]) + "'");
    return false;
  }
  window = FindWindowW(nullptr, args[0].c_str());
  if (window == nullptr) {
    exitCode = NotFound("no window titled '" + Utf8(args[0]) + "'");
    return false;
  }
  control = FindControl(window, id);
  if (control == nullptr) {
    exitCode = NotFound("no control with id " + std::to_string(id) + " in '" + Utf8(args[0]) + "'");
    return false;
  }
  return true;
}

int Click(const Args& args) {
  HWND window = nullptr, control = nullptr;
  int code = 0;
  if (!FindWindowAndControl(args, window, control, code)) return code;
  bool completed = false;
  // A click that opens a modal dialog does not return until the dialog closes. After the timeout
  // completed is false, yet the command still answers with exit code 0, and the dialog can be
  // handled by a further call.
  Send(control, BM_CLICK, 0, 0, &completed);
  Json json;
  json.BeginObject().Field("clicked", GetDlgCtrlID(control)).Field("completed", completed).EndObject();
  return Answer(json);
}

int ComboSelect(const Args& args) {
  HWND window = nullptr, combo = nullptr;
  int code = 0;
  if (!FindWindowAndControl(args, window, combo, code)) return code;
  long long index = 0;
  if (!ParseInt(args[2], index)) return BadArguments("the index must be a number, got '" + Utf8(args[2]) + "'");
  const LRESULT count = Send(combo, CB_GETCOUNT, 0, 0);
  // An index of -1 clears the selection. With three items -1 to 2 are accepted; with an empty list
  // only -1 is.
  if (index < -1 || index >= count) {
    return BadArguments("index " + std::to_string(index) + " is not -1 or an item of the list of " +
                        std::to_string(count));
  }
  // CB_SETCURSEL changes the selection without notifying the parent, so the program would not
  // react to it without the WM_COMMAND sent below.
  Send(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // The notification a user's choice would send to the combo box's parent.
  const int id = GetDlgCtrlID(combo);
  bool completed = false;
  Send(GetParent(combo), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo),
       &completed);
  Json json;
  json.BeginObject()
      .Field("id", id)
      .Field("selection", static_cast<long long>(Send(combo, CB_GETCURSEL, 0, 0)))
      .Field("completed", completed)
      .EndObject();
  return Answer(json);
}

int Close(const Args& args) {
  HWND window = FindWindowW(nullptr, args[0].c_str());
  if (window == nullptr) return NotFound("no window titled '" + Utf8(args[0]) + "'");
  // Posting returns at once, and posted says only that the message was queued. The window may
  // still be open, or ask the user first, so a test has to check separately that it is gone.
  const bool posted = PostMessageW(window, WM_CLOSE, 0, 0) != 0;
  Json json;
  json.BeginObject().Field("posted", posted).EndObject();
  return Answer(json);
}

// Sends a window a message with number arguments, as the system would (WM_DPICHANGED, say);
// answers what the window's procedure returned.
int SendTo(const Args& args) {
  long long message = 0, wParam = 0, lParam = 0;
  // The range check keeps the later cast to UINT from changing the message number. wParam and
  // lParam may be negative.
  if (!ParseInt(args[1], message) || !ParseInt(args[2], wParam) || !ParseInt(args[3], lParam) || message < 0 ||
      message > 0xFFFF) {
    return BadArguments("MESSAGE, WPARAM and LPARAM must be numbers (MESSAGE below 65536)");
  }
  HWND window = FindWindowW(nullptr, args[0].c_str());
  if (window == nullptr) return NotFound("no window titled '" + Utf8(args[0]) + "'");
  bool completed = false;
  const LRESULT result = Send(window, static_cast<UINT>(message), static_cast<WPARAM>(wParam),
                              static_cast<LPARAM>(lParam), &completed);
  Json json;
  json.BeginObject().Field("completed", completed).Field("result", static_cast<long long>(result)).EndObject();
  return Answer(json);
}

// Shared by minimise and restore, which differ in the show command passed as how. The window is
// described after the call, so the answer reflects the state at that moment.
int Show(const Args& args, int how) {
  HWND window = FindWindowW(nullptr, args[0].c_str());
  if (window == nullptr) return NotFound("no window titled '" + Utf8(args[0]) + "'");
  ShowWindow(window, how);
  Json json;
  DescribeWindow(json, window);
  return Answer(json);
}

int Move(const Args& args) {
  long long x = 0, y = 0;
  // Negative coordinates are valid: a monitor to the left of the primary one or above it has them.
  if (!ParseInt(args[1], x) || !ParseInt(args[2], y) || x < -32768 || x > 32767 || y < -32768 || y > 32767) {
    return BadArguments("X and Y must be numbers from -32768 to 32767");
  }
  HWND window = FindWindowW(nullptr, args[0].c_str());
  if (window == nullptr) return NotFound("no window titled '" + Utf8(args[0]) + "'");
  // The flags make the call ignore the zero width and height and the null insert-after window.
  // Without SWP_NOSIZE the window would be shrunk as well as moved.
  SetWindowPos(window, nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Json json;
  DescribeWindow(json, window);
  return Answer(json);
}

int MessageBoxes(const Args&) {
  Json json;
  json.BeginArray();
  for (HWND dialog : VisibleDialogs()) {
    DWORD pid = 0;
    GetWindowThreadProcessId(dialog, &pid);
    json.BeginObject()
        .Field("hwnd", HandleNumber(dialog))
        .Field("title", WindowTitle(dialog))
        .Field("pid", pid);
    json.Key("texts").BeginArray();
    // The children are walked twice because the JSON is written strictly in order: the array of
    // texts has to be closed before the one of buttons can begin.
    for (HWND child : Descendants(dialog)) {
      if (EqualsIgnoringCase(ClassName(child), L"Static")) json.Value(ControlText(child));
    }
    json.EndArray().Key("buttons").BeginArray();
    for (HWND child : Descendants(dialog)) {
      if (EqualsIgnoringCase(ClassName(child), L"Button")) {
        json.BeginObject().Field("text", ControlText(child)).Field("id", GetDlgCtrlID(child)).EndObject();
      }
    }
    json.EndArray().EndObject();
  }
  json.EndArray();
  return Answer(json);
}

int MessageBoxPress(const Args& args) {
  const std::wstring wanted = StripAmpersands(args[1]);
  bool dialogFound = false;
  for (HWND dialog : VisibleDialogs()) {
    // This comparison is exact, including case, unlike the title search of the other commands. If
    // several boxes share the title, the search goes on until one of them has the wanted button.
    if (WindowTitle(dialog) != args[0]) continue;
    dialogFound = true;
    for (HWND child : Descendants(dialog)) {
      // The class is tested first, so only buttons are asked for their text, which costs messages
      // to the other program.
      if (!EqualsIgnoringCase(ClassName(child), L"Button") || StripAmpersands(ControlText(child)) != wanted) continue;
      // Read before the press: the press closes the box and destroys its buttons.
      const std::wstring text = ControlText(child);
      const int id = GetDlgCtrlID(child);
      bool completed = false;
      Send(child, BM_CLICK, 0, 0, &completed);
      Json json;
      json.BeginObject().Field("pressed", text).Field("id", id).Field("completed", completed).EndObject();
      return Answer(json);
    }
  }
  // The two answers let a test tell a box that never appeared from one that has other buttons.
  if (!dialogFound) return NotFound("no message box titled '" + Utf8(args[0]) + "'");
  return NotFound("no button '" + Utf8(args[1]) + "' in the message box '" + Utf8(args[0]) + "'");
}

// Which of F2 to F9 (ids 1 to 8, no modifier) this process could register now; every key that
// was registered is given back before the answer.
int HotKeys(const Args&) {
  // The window serves as owner of the hot keys. Its parent HWND_MESSAGE keeps it off the screen
  // and out of the list of top-level windows.
  HWND window = CreateWindowExW(0, L"STATIC", L"probe", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return NotFound("cannot create a message-only window");
  Json json;
  json.BeginObject();
  for (int id = 1; id <= 8; ++id) {
    // Id 1 gives VK_F2 and id 8 gives VK_F2 + 7, which is VK_F9.
    const UINT key = VK_F2 + static_cast<UINT>(id - 1);
    // Registration fails while another program holds the same key, so false in the answer normally
    // means that the key is taken.
    const bool registered = RegisterHotKey(window, id, 0, key) != 0;
    if (registered) UnregisterHotKey(window, id);
    std::string name = "F";
    // The name runs one ahead of the id: id 1 is reported as F2 and id 8 as F9.
    name += std::to_string(id + 1);
    json.Field(name, registered);
  }
  json.EndObject();
  DestroyWindow(window);
  return Answer(json);
}

int Pixel(const Args& args) {
  long long x = 0, y = 0;
  if (!ParseInt(args[0], x) || !ParseInt(args[1], y) || x < -32768 || x > 32767 || y < -32768 || y > 32767) {
    return BadArguments("X and Y must be numbers from -32768 to 32767");
  }
  HDC screen = GetDC(nullptr);
  // A COLORREF holds red in its lowest byte, so pure red prints as 255 and pure blue as 16711680.
  // A point that cannot be read, for example outside all monitors, gives CLR_INVALID, printed as
  // 4294967295.
  const COLORREF colour = GetPixel(screen, static_cast<int>(x), static_cast<int>(y));
  ReleaseDC(nullptr, screen);
  Json json;
  json.BeginObject().Field("x", x).Field("y", y).Field("colour", static_cast<unsigned long>(colour)).EndObject();
  return Answer(json);
}

int Cursor(const Args&) {
  POINT p{};
  GetCursorPos(&p);
  Json json;
  json.BeginObject().Field("x", p.x).Field("y", p.y).EndObject();
  return Answer(json);
}

int RegGet(const Args& args) {
  DWORD size = 0;
  // The first call passes no buffer and learns only the size in bytes. The type filter makes a
  // value that is not REG_SZ fail, so a number stored there is reported as not found.
  LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, args[0].c_str(), args[1].c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size);
  std::wstring data;
  if (status == ERROR_SUCCESS) {
    // The size counts bytes and the string counts characters: "abc" with its terminator reports 8
    // bytes, so 8 / 2 + 1 = 5 characters are reserved and 10 bytes are offered to the second call.
    data.resize(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    status = RegGetValueW(HKEY_CURRENT_USER, args[0].c_str(), args[1].c_str(), RRF_RT_REG_SZ, nullptr, data.data(),
                          &size);
  }
  if (status != ERROR_SUCCESS) {
    return NotFound("no text value '" + Utf8(args[1]) + "' in HKEY_CURRENT_USER\\" + Utf8(args[0]));
  }
  // The second call replaced size with the bytes really delivered. For "abc" that is 8, so 4
  // characters remain, and the loop then removes the terminator to leave 3.
  data.resize(size / sizeof(wchar_t));
  while (!data.empty() && data.back() == L'\0') data.pop_back();
  Json json;
  json.BeginObject().Field("key", args[0]).Field("value", args[1]).Field("data", data).EndObject();
  return Answer(json);
}

int RegSet(const Args& args) {
  HKEY key = nullptr;
  // Opens the key or creates it, missing parent keys included, and asks for no more access than
  // writing values needs.
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, args[0].c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                   nullptr);
  if (status == ERROR_SUCCESS) {
    // The size of a REG_SZ value is given in bytes and includes the terminator: "abc" takes (3 +
    // 1) * 2 = 8.
    const auto bytes = static_cast<DWORD>((args[2].size() + 1) * sizeof(wchar_t));
    status = RegSetValueExW(key, args[1].c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(args[2].c_str()), bytes);
    // Closed before the status is examined, so the handle is released whether or not the write
    // succeeded.
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) {
    return NotFound("cannot write '" + Utf8(args[1]) + "' in HKEY_CURRENT_USER\\" + Utf8(args[0]) + " (error " +
                    std::to_string(status) + ")");
  }
  Json json;
  json.BeginObject().Field("key", args[0]).Field("value", args[1]).Field("data", args[2]).EndObject();
  return Answer(json);
}

int RegDelete(const Args& args) {
  LSTATUS status = 0;
  // With a value name just that value is deleted and the key stays. Leaving the name out widens
  // the command to the whole key, so a test must not drop the second argument by accident.
  if (args.size() == 2) {
    status = RegDeleteKeyValueW(HKEY_CURRENT_USER, args[0].c_str(), args[1].c_str());
  } else {
    status = RegDeleteTreeW(HKEY_CURRENT_USER, args[0].c_str());  // the key, its values and subkeys
  }
  if (status != ERROR_SUCCESS) {
    return NotFound("nothing to delete at HKEY_CURRENT_USER\\" + Utf8(args[0]) +
                    (args.size() == 2 ? " value '" + Utf8(args[1]) + "'" : std::string()));
  }
  Json json;
  json.BeginObject().Field("deleted", args[0]).EndObject();
  return Answer(json);
}

// The limits count the arguments after the command's name. A handler may read args up to minArgs
// without checking; anything beyond needs a test of args.size(), as in RegDelete. Because run is a
// plain function pointer, a lambda used here cannot capture anything.
struct Command {
  const wchar_t* name;
  std::size_t minArgs;
  std::size_t maxArgs;
  int (*run)(const Args&);
};

const Command kCommands[] = {
    {L"windows", 0, 0, Windows},
    {L"window", 1, 1, Window},
    {L"controls", 1, 1, Controls},
    {L"click", 2, 2, Click},
    {L"combo-select", 3, 3, ComboSelect},
    {L"close", 1, 1, Close},
    {L"message", 4, 4, SendTo},
    {L"minimise", 1, 1, [](const Args& a) { return Show(a, SW_MINIMIZE); }},
    {L"restore", 1, 1, [](const Args& a) { return Show(a, SW_RESTORE); }},
    {L"move", 3, 3, Move},
    {L"msgbox", 0, 0, MessageBoxes},
    {L"msgbox-press", 2, 2, MessageBoxPress},
    {L"hotkeys", 0, 0, HotKeys},
    {L"pixel", 2, 2, Pixel},
    {L"cursor", 0, 0, Cursor},
    {L"reg-get", 2, 2, RegGet},
    {L"reg-set", 3, 3, RegSet},
    {L"reg-delete", 1, 2, RegDelete},
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Has to come before any call that reads or sets coordinates, otherwise the system could hand
  // the process scaled values.
  SetProcessDPIAware();  // screen pixels, whatever the desktop's scaling
  if (argc < 2) return BadArguments("no command");
  const std::wstring name = argv[1];
  // Relies on the check of argc above. With a command name alone argc is 2, both pointers are
  // equal and args is empty.
  const Args args(argv + 2, argv + argc);
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    // This is the one place where the count is checked, so lowering minArgs in the table means
    // adding a check to the handler.
    if (args.size() < command.minArgs || args.size() > command.maxArgs) {
      return BadArguments("wrong number of arguments for '" + Utf8(name) + "'");
    }
    return command.run(args);
  }
  return BadArguments("unknown command '" + Utf8(name) + "'");
}
