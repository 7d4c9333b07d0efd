// The commands that help a player give Vyr pictures of their own game: capture, learn, and
// diagnose, which says why a table is not recognised or its balls are not found.

#include <algorithm>
#include <cmath>
#include <ostream>

#include "common.h"
#include "image/bmp.h"
#include "learning/table_learner.h"
#include "tracking/tracking.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/copy_exclusion.h"
#include "platform/win32/dpi.h"
#include "platform/win32/screen_copy.h"
#endif

namespace vyr::cli {
namespace {

// The layout a screenshot shows by its probes, or 0.
int LayoutOf(const Image& shot) {
  // The lambda hands the judge one pixel at a time, so a probe beyond the edge of a small picture
  // reads as kInvalidColour instead of failing. Layouts count from 1, which leaves 0 free for
  // "none".
  const ProbeVerdict v = JudgeProbes([&](int dx, int dy) { return ProbeRead(shot, dx, dy); });
  return v.kind == ProbeVerdict::Kind::Layout ? v.layout : 0;
}


}  // namespace

// Needs at least one shot, since front() is taken without a test. Every refusal, a failed write
// included, comes before the first JSON call, so a refused run leaves `json` untouched.
void Learn(const CommandLine& a, Json& json) {
  std::vector<Image> shots;
  for (const std::string& file : a.shots) {
    shots.push_back(ReadShot(file));
    // The first capture is compared with itself and passes. Testing inside the loop names the
    // first file that differs, before later ones are read.
    if (shots.back().Width() != shots.front().Width() || shots.back().Height() != shots.front().Height()) {
      throw Refusal(file + ": " + std::to_string(shots.back().Width()) + " x " + std::to_string(shots.back().Height()) +
                    ", unlike the first capture's " + std::to_string(shots.front().Width()) + " x " +
                    std::to_string(shots.front().Height()));
    }
  }
  // A given --layout wins without being compared with the probes; otherwise the first capture
  // alone decides for all. The number indexes the size arrays below, so it must be a real layout
  // by then.
  const int layout = a.layout ? *a.layout : LayoutOf(shots.front());
  if (layout == 0) throw Refusal(a.shots.front() + ": shows none of the four tables; give --layout N");
  const int width = kPictureWidth[layout], height = kPictureHeight[layout];
  // One test is enough for all captures because they share one size. Larger captures pass.
  if (shots.front().Width() < width || shots.front().Height() < height) {
    throw Refusal(a.shots.front() + ": smaller than the " + std::to_string(width) + " x " + std::to_string(height) +
                  " of table " + std::to_string(layout));
  }

  // Each capture is one still scene for the learner that vyr.exe runs on the screen: a pixel's
  // colour stands once it leads the vote by a few captures (or its mirror pixels give it).
  const int n = static_cast<int>(shots.size());
  TableLearner learner(layout, Image());
  // All captures vote in the same learner, so the picture and the undecided count may be taken
  // only after the last one.
  for (const Image& shot : shots) learner.LearnScene(shot);
  const Image learned = learner.Composed();
  PixelBox box;
  const long long undecided = learner.Undecided(&box);
  // A picture with pixels that no colour won would be taken by the finder for a table with holes
  // in it: nothing is written, and a file already at the target stays as it was.
  if (undecided > 0) {
    // The box holds a corner and a size, while the message names the last pixel inside it: left 10
    // and width 5 end at 14.
    throw Refusal(std::to_string(undecided) + " pixels between (" + std::to_string(box.left) + ", " +
                  std::to_string(box.top) + ") and (" + std::to_string(box.left + box.width - 1) + ", " +
                  std::to_string(box.top + box.height - 1) + ") have no colour that enough captures agree on (" +
                  std::to_string(TableLearner::kSettleVotes) +
                  " at least): add a capture with the balls elsewhere; nothing was written");
  }
  WriteShot(a.output, learned);
  BmpReadResult asRead;
  // The learned picture is dressed up as a 24-bit BMP just read, the form that CheckTablePicture
  // takes. The check comes after the write and only reports: with "valid" false the file stays.
  asRead.image = learned;
  asRead.bitsPerPixel = 24;
  const std::string reason = CheckTablePicture(layout, asRead, nullptr);

  json.BeginObject();
  json.Key("layout").Int(layout).Key("captures").Int(n).Key("file").String(a.output);
  // Constants, because a positive count has already thrown above.
  json.Key("undecided").Int(0).Key("box").Null();
  json.Key("valid").Bool(reason.empty()).Key("reason").String(reason);
  json.EndObject();
}

// The caller must have an object open, as the key goes straight into it. The result tells whether
// the key was written.
bool DescribeProgress(Json& json, int layout, const std::vector<std::filesystem::path>& folders) {
  bool any = false;
  for (const std::filesystem::path& folder : folders) {
    const std::filesystem::path path = folder / LearnedProgressName(layout);
    // Whatever stands under the name is listed, a dangling link or a loop of links as much as a
    // file, as the pictures are; nothing there is passed over in silence.
    std::error_code error;
    // With the error_code overload a failed look does not throw. It gives a type other than
    // not_found, so a file that cannot be examined is still listed, with its reason.
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found) continue;
    // The array is opened at the first file found, so that no empty "progress" appears; the close
    // after the loop hangs on the same flag.
    if (!any) json.Key("progress").BeginArray();
    any = true;
    json.BeginObject().Key("file").String(PathToUtf8(path));
    std::string why;
    const auto bytes = ReadTablesFolderFile(path, &why);
    TableLearner learner(layout, Image());
    // `why` serves both steps: a failed read fills it, and a restore replaces it with its own
    // verdict. Empty afterwards means that both succeeded and the learner's numbers can be
    // reported.
    if (bytes) why = learner.RestoreProgress(*bytes);
    if (why.empty()) {
      // Rounded down, so that an unfinished table never shows as 1: 0.99996 gives 0.9999, where
      // rounding would give 1.
      json.Key("settled").Float(static_cast<float>(std::floor(learner.SettledShare() * 10000) / 10000));
      json.Key("scenes").Int(learner.Scenes());
      json.Key("learned").Bool(learner.Phase() == LearnPhase::Learned);
    } else {
      json.Key("reason").String(why);
    }
    json.EndObject();
  }
  if (any) json.EndArray();
  return any;
}

void Diagnose(const CommandLine& line, Json& json) {
  const Image shot = ReadShot(line.shots.at(0));
  const std::vector<TableChoice> tables = ChooseTables(TableFolders(line.tables));
  // The whole verdict is kept, not just the layout as in LayoutOf, because the main colour and the
  // status text are needed below.
  const ProbeVerdict v = JudgeProbes([&](int dx, int dy) { return ProbeRead(shot, dx, dy); });
  const Colour main = v.main;
  const Colour second = ProbeRead(shot, kSecondProbe.dx, kSecondProbe.dy);
  const Colour frame = ProbeRead(shot, kFrameProbe.dx, kFrameProbe.dy);
  const int layout = v.kind == ProbeVerdict::Kind::Layout ? v.layout : 0;

  // How much of each table's picture the screenshot shows unchanged, overall and on the cloth.
  struct Match {
    // Shares from 0 to 1. The colour sums below are the screenshot's, not the picture's, and
    // clothCount counts only the pixels that went into them.
    double all = 0, cloth = 0;
    long long clothRed = 0, clothGreen = 0, clothBlue = 0, clothCount = 0;
  };
  std::vector<Match> match(5);
  for (int t = 1; t <= 4; ++t) {
    const Image& picture = tables[static_cast<std::size_t>(t)].picture;
    long long same = 0, clothSame = 0, cloth = 0;
    // The rectangle between these pocket bases stands for the cloth, both edges included.
    const int x0 = kPocketBaseX[t][1], x1 = kPocketBaseX[t][3], y0 = kPocketBaseY[t][2], y1 = kPocketBaseY[t][5];
    // The loop covers the table's picture, not the screenshot. Pixels that a smaller screenshot
    // lacks count as different: one 800 wide matches at most 800 of 1024 columns, 78 %. What a
    // larger one has beyond the picture is ignored.
    for (int y = 0; y < picture.Height(); ++y) {
      for (int x = 0; x < picture.Width(); ++x) {
        const bool equal = shot.Read(x, y) == picture.Read(x, y);
        same += equal;
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
          ++cloth;
          clothSame += equal;
          const Colour c = ProbeRead(shot, x, y);
          if (c != kInvalidColour) {
            Match& m = match[static_cast<std::size_t>(t)];
            m.clothRed += RedOf(c);
            m.clothGreen += GreenOf(c);
            m.clothBlue += BlueOf(c);
            ++m.clothCount;
          }
        }
      }
    }
    const double area = static_cast<double>(picture.Width()) * picture.Height();
    // An empty picture gives 0 instead of a division by zero.
    match[static_cast<std::size_t>(t)].all = area > 0 ? static_cast<double>(same) / area : 0;
    match[static_cast<std::size_t>(t)].cloth = cloth > 0 ? static_cast<double>(clothSame) / static_cast<double>(cloth) : 0;
  }

  // The likely causes, in plain words.
  std::vector<std::string> advice;
  const int w = shot.Width(), h = shot.Height();
  if (w != 800 && w != 1024) {
    bool scaled = false;
    for (const int base : {800, 1024}) {
      // Four pixels of slack absorb rounding: 800 at 1.25 is 1000, so 996 to 1004 count as scaled.
      // A width of 1366 is near none of the products and gets the other advice.
      for (const double scale : {1.25, 1.5, 1.75, 2.0}) scaled = scaled || std::abs(w - base * scale) <= 4;
    }
    if (scaled) {
      advice.push_back("The window is " + std::to_string(w) + " pixels wide: the display settings scale the game. "
                       "Let the game draw at 100 % (in the properties of the game's program, Compatibility, "
                       "override the high-DPI scaling) so that its pixels reach the screen unchanged.");
    } else {
      advice.push_back("The picture is " + std::to_string(w) + " x " + std::to_string(h) + ": the game's table "
                       "windows are 800 or 1024 pixels wide. Capture the game window itself, from its top-left corner.");
    }
  }
  // The corner is judged first: the main probe's colour is blamed only when the frame probe is
  // right, so at most one of these two is given.
  if (frame != kFrameProbeColour) {
    advice.push_back("The game's logo is not at (10, 15): something covers the top-left corner of the game window, "
                     "or this is not the game window. Bring the game to the front and capture again.");
  } else if (layout == 0) {
    advice.push_back("The frame colour at (400, 30) is " + ColourText(main) + ", none of the four tables': the frame is "
                     "covered or this is a table Vyr does not know. Choose the layout by hand in the settings.");
  }
  if (layout != 0) {
    const Match& m = match[static_cast<std::size_t>(layout)];
    const bool eightBall = layout >= 3;
    // Sums compare like averages here, since all three cover the same pixels. A tie is not green.
    const bool green = m.clothCount > 0 && m.clothGreen > m.clothRed && m.clothGreen > m.clothBlue;
    // The order matters. A matching cloth ends the search; then a wrong colour on layouts 3 and 4
    // outranks the share, so 0.7 without green asks for the green cloth, while on layout 1 it
    // points to shadows.
    if (m.cloth >= 0.98) {
      advice.push_back("The table matches Vyr's picture of it: a ball under the cursor will be found.");
    } else if (eightBall && !green) {
      advice.push_back("The cloth is not green: set the 8-ball/9-ball table to green in the game's settings.");
    } else if (m.cloth >= 0.5) {
      advice.push_back("Parts of the cloth differ from Vyr's picture: switch off shadows in the game's settings. "
                       "Balls on the table differ too: that is expected.");
    } else {
      advice.push_back("The cloth's colours differ from Vyr's picture of this table: shadows may be on, or the game "
                       "draws its cloth differently on this machine. Capture your own table: vyr-cli capture, "
                       "a few times with the balls elsewhere, then vyr-cli learn.");
    }
  }

  json.BeginObject();
  json.Key("size").Pair(w, h);
  json.Key("layout").Int(layout);
  json.Key("status").String(StatusFor(v).empty() ? kStatusInitial : StatusFor(v));
  json.Key("probes").BeginObject();
  json.Key("main").BeginObject().Key("read").Int(main).Key("expected").BeginArray();
  for (int t = 1; t <= 4; ++t) json.Int(kMainProbeColour[t]);
  json.EndArray().EndObject();
  // A probe off the picture shows up as the number of kInvalidColour.
  json.Key("second").BeginObject().Key("read").Int(second).Key("expected").Int(kSecondProbeColour).EndObject();
  json.Key("frame").BeginObject().Key("read").Int(frame).Key("expected").Int(kFrameProbeColour).EndObject();
  json.EndObject();
  json.Key("match").BeginObject();
  for (int t = 1; t <= 4; ++t) {
    const Match& m = match[static_cast<std::size_t>(t)];
    json.Key(std::to_string(t)).BeginObject();
    // Rounded for display only; the advice used the full value. A share of 0.97996 prints as 0.98
    // yet fell short of the 0.98 limit.
    json.Key("all").Float(static_cast<float>(std::round(m.all * 10000) / 10000));
    json.Key("cloth").Float(static_cast<float>(std::round(m.cloth * 10000) / 10000));
    json.EndObject();
  }
  json.EndObject();
  json.Key("advice").BeginArray();
  for (const std::string& words : advice) json.String(words);
  json.EndArray();
  json.EndObject();
}

void Capture(const CommandLine& line, Json& json) {
  const std::string output = line.output.empty() ? "capture.bmp" : line.output;
#ifdef _WIN32
  // The first call only measures, the second converts. The length is passed explicitly, so no
  // terminator is counted; the wstring supplies its own for c_str().
  const std::wstring title = [] {
    const std::string_view t = kGameWindowTitle;
    const int length = MultiByteToWideChar(CP_UTF8, 0, t.data(), static_cast<int>(t.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, t.data(), static_cast<int>(t.size()), wide.data(), length);
    return wide;
  }();
  // Physical pixels: on a scaled screen the window's rectangle and the copy are the game's own.
  win32::BecomeDpiAware();
  HWND game = FindWindowW(nullptr, title.c_str());
  if (game == nullptr) throw Refusal("capture: the game window is not open");
  if (IsIconic(game)) throw Refusal("capture: the game window is minimised");
  RECT r{};
  if (!GetWindowRect(game, &r)) throw Refusal("capture: cannot read the game window's rectangle");
  // The right and bottom edges lie just outside the window, so the differences are the full size.
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    throw Refusal("capture: the game window is " + std::to_string(width) + " x " + std::to_string(height));
  }
  // The same copy as the ball finder's: the screen as the game shows it, without Vyr's overlay. A
  // running Vyr keeps its overlay out of the copy (off the screen for a moment, where the system
  // cannot leave it out).
  Image shot(width, height);
  win32::DibSection buffer;
  {
    // The guard must exist before the copy and its answer be checked first. The inner block ends
    // its life right after the copy, before the slower file write.
    const win32::OtherOverlayOutOfCopies gameOnly;
    if (gameOnly.Result() == win32::OtherOverlayOutOfCopies::State::NoAnswer) {
      throw Refusal("capture: Vyr is running but did not take its overlay off the screen in time; try again");
    }
    if (!win32::CopyScreenArea(r.left, r.top, shot, buffer)) throw Refusal("capture: the screen could not be copied");
  }
  WriteShot(output, shot);
  json.BeginObject();
  json.Key("file").String(output);
  json.Key("rect").BeginArray().Int(r.left).Int(r.top).Int(width).Int(height).EndArray();
  // Unlike in Learn, 0 is no refusal here: the capture is kept and the caller sees that no table
  // was recognised.
  json.Key("layout").Int(LayoutOf(shot));
  json.EndObject();
#else
  (void)json;
  (void)output;
  throw Refusal("capture: copies the game window from the screen, on Windows (or under Wine) only");
#endif
}

}  // namespace vyr::cli
