// vyr-cli shots: every ball on a screenshot, the cue ball, and the shots of the ball under a point
// planned as vyr.exe plans them with "智能选袋" on. vyr-cli suggest: the easiest shots on the whole
// table for the player's balls.

#include <cmath>
#include <optional>

#include "app/app.h"
#include "common.h"
#include "common/numeric.h"
#include "aiming/suggest.h"
#include "detection/all_balls.h"
#include "platform/sim/sim_desktop.h"

namespace vyr::cli {
namespace {

// Coordinates and measures to a hundredth.
Json& Number(Json& json, double value) { return json.Float(static_cast<float>(std::round(value * 100.0) / 100.0)); }
// Both coordinates go through Number, so a point at (12.3456, 7) is written as [12.35, 7].
Json& Point(Json& json, Vec2 p) {
  json.BeginArray();
  Number(json, p.x);
  Number(json, p.y);
  return json.EndArray();
}

// Red comes first, two upper-case digits to a channel: 31 gives 31 >> 4 = 1 and 31 & 15 = 15, so
// "1F". A channel must not exceed 255, or the first index would run past the digits.
std::string ColourHex(Colour c) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (const unsigned channel : {RedOf(c), GreenOf(c), BlueOf(c)}) {
    text += kDigits[channel >> 4];
    text += kDigits[channel & 15u];
  }
  return text;
}

std::string_view CuePathEndName(CuePathEnd end) {
  // The switch has no default, so a compiler that checks enum switches can report an end added
  // later; until it is named here it would read as "length".
  switch (end) {
    case CuePathEnd::Ball: return "ball";
    case CuePathEnd::Pocket: return "pocket";
    case CuePathEnd::Length: break;
  }
  return "length";
}

// A shot's keys, inside an object the caller opened.
void WriteShotKeys(Json& json, const PlannedShot& s, std::optional<Point16> cursor = {}) {
  const CuePath& path = s.cuePath;
  json.Key("pocket").Int(s.pocket);
  json.Key("kind").String(s.cushion == Cushion::None ? "direct" : "bank");
  json.Key("cushion");
  // A key must be followed by exactly one value, because Key leaves the writer waiting for it and
  // the next value then goes in without a comma. That is why an absent cushion, scratch pocket or
  // bank point is written as null instead of being left out.
  s.cushion == Cushion::None ? json.Null() : json.String(CushionName(s.cushion));
  // The aim point as the program puts the cursor on it: whole pixels.
  if (cursor) {
    json.Key("aim").Pair(cursor->x, cursor->y);
  } else {
    json.Key("aim").Pair(static_cast<long long>(RoundHalfEven(s.aim.x)), static_cast<long long>(RoundHalfEven(s.aim.y)));
  }
  json.Key("cut_angle");
  Number(json, s.cutAngle);
  json.Key("possible").Bool(s.possible);
  json.Key("clear").Bool(s.clear);
  json.Key("blocked_by").BeginArray();
  for (const Vec2& b : s.blockedBy) Point(json, b);
  json.EndArray();
  json.Key("difficulty");
  Number(json, s.difficulty);
  json.Key("tangent").BeginObject();
  json.Key("from");
  Point(json, s.tangentFrom);
  json.Key("to");
  Point(json, s.tangentTo);
  json.EndObject();
  json.Key("scratch").Bool(s.scratch);
  json.Key("scratch_pocket");
  s.scratch ? json.Int(s.scratchPocket) : json.Null();
  json.Key("bank_point");
  s.cushion == Cushion::None ? json.Null() : Point(json, s.bankPoint);
  json.Key("cue_path").BeginArray();
  for (const Vec2& p : path.points) Point(json, p);
  json.EndArray();
  json.Key("cue_path_end").String(CuePathEndName(path.end));
}

// The radius is one value for the whole table and is written unrounded, while the centres are
// rounded to hundredths.
void WriteBalls(Json& json, const SeenBalls& seen, float r) {
  json.Key("balls").BeginArray();
  for (const SeenBall& b : seen.balls) {
    json.BeginObject();
    json.Key("centre");
    Point(json, {b.x, b.y});
    json.Key("radius").Float(r);
    json.Key("colour").String(ColourHex(b.colour));
    json.Key("cue").Bool(b.cue);
    json.Key("kind").String(BallKindName(b.kind));
    json.EndObject();
  }
  json.EndArray();
}

// The program on a desktop whose whole screen is the screenshot (the game window at (0, 0)), its
// table told or given, and every ball seen as the smart pocket choice sees them.
struct Seen {
  // Only the first screenshot is used. The steps depend on each other: the pictures and radii go
  // in before the tracker tick, the tick sets up the table, and the balls are looked for once the
  // layout is known. A Refusal can leave at several points, so the commands build this before they
  // write any JSON.
  explicit Seen(const CommandLine& a) : shot(ReadShot(a.shots.at(0))), sim(shot.Width(), shot.Height()), app(sim) {
    const std::string& file = a.shots.at(0);
    const int width = shot.Width(), height = shot.Height();
    std::vector<TableChoice> tables = ChooseTables(TableFolders(a.tables));
    sim.Attach(app);
    sim.AddWindow(std::string(kGameWindowTitle), 1, {0, 0, width, height}, shot);
    // Index 0 stands for no table and is skipped. The pictures are moved out, so the chosen tables
    // are not to be read after this loop.
    for (std::size_t l = 1; l <= 4; ++l) {
      app.tracking.ballRadiusTable[l] = kBallRadiusTable[l];
      app.detection.pic[l] = std::move(tables[l].picture);
    }
    sim.Run([&] { TrackerTick(app); });
    // A given layout overrides what the tick left, and the pocket table has to be rebuilt with it:
    // the cloth box below and the planning in both commands read that table, and would otherwise
    // work with another layout's pockets.
    if (a.layout) {
      app.tracking.tableType = static_cast<std::uint8_t>(*a.layout);
      BuildPocketTable(app, app.tracking.tableType);
    }
    layout = app.tracking.tableType;
    // This comes before the layout is used as an index into the radii and pictures.
    if (layout < 1 || layout > 4) throw Refusal(file + ": shows none of the four tables; give --layout N");
    r = kBallRadiusTable[layout];
    const Image& reference = app.detection.pic[layout];
    FindAllBalls(shot, reference, ClothBox(app.tracking.pocketTable, r, reference.Width(), reference.Height()), r, work,
                 seen, layout);
  }

  // Members are initialised in declaration order, and this order matters: the desktop takes its
  // size from the screenshot, and the app is constructed on the desktop.
  Image shot;
  SimDesktop sim;
  App app;
  int layout = 0;
  float r = 0;
  BallScanWork work;
  SeenBalls seen;
};

// "all", an empty name (no --group given) and any other text give All.
TargetGroup GroupNamed(const std::string& name) {
  if (name == "solids") return TargetGroup::Solids;
  if (name == "stripes") return TargetGroup::Stripes;
  if (name == "reds") return TargetGroup::Reds;
  if (name == "colours") return TargetGroup::Colours;
  return TargetGroup::All;
}

}  // namespace

// The command line must carry a ball point, since it is dereferenced without a test.
void Shots(const CommandLine& a, Json& json) {
  Seen t(a);
  App& app = t.app;
  const SeenBalls& seen = t.seen;

  // The ball under the cursor and its plan, by the solver itself with the setting on.
  app.settings.option1 = 2;
  app.settings.smartPocket = 1;
  // The cursor is placed before the solver runs, because it marks the ball to plan for.
  t.sim.SetCursor(a.ball->first, a.ball->second);
  t.sim.Run([&] { SolveAim(app); });
  const bool found = app.detection.ballFound;

  json.BeginObject();
  json.Key("layout").Int(t.layout);
  WriteBalls(json, seen, t.r);
  json.Key("object");
  found ? json.Pair(app.aim.currentBall.x, app.aim.currentBall.y) : json.Null();
  json.Key("cue");
  // A negative index means that no cue ball was seen; the key is still written, as null.
  if (seen.cue >= 0) {
    const SeenBall& cue = seen.balls[static_cast<std::size_t>(seen.cue)];
    Point(json, {cue.x, cue.y});
  } else {
    json.Null();
  }
  json.Key("shots").BeginArray();
  // Without a found ball or a ready plan, "shots" is an empty array, not null.
  if (found && app.aim.smart.ready) {
    for (const PlannedShot& s : app.aim.smart.shots) {
      json.BeginObject();
      WriteShotKeys(json, s);
      json.EndObject();
    }
  }
  json.EndArray();
  json.EndObject();
}

void Suggest(const CommandLine& a, Json& json) {
  Seen t(a);
  const TargetGroup group = GroupNamed(a.group);
  // Layouts 1 and 2 are snooker, 3 and 4 are 8-ball. Stripes on layout 2 is refused, as is reds on
  // layout 3, while All passes both checks.
  const bool snooker = t.layout <= 2;
  if ((group == TargetGroup::Solids || group == TargetGroup::Stripes) && snooker) {
    throw Refusal("--group " + a.group + " is for the 8-ball tables (3 and 4); this is layout " + std::to_string(t.layout));
  }
  if ((group == TargetGroup::Reds || group == TargetGroup::Colours) && !snooker) {
    throw Refusal("--group " + a.group + " is for the snooker tables (1 and 2); this is layout " + std::to_string(t.layout));
  }
  const PlanTable table = PlanTableFor(t.app.tracking.pocketTable, static_cast<double>(t.r));
  const std::vector<SuggestedShot> shots = SuggestShots(table, t.seen, t.layout, group, a.count);

  json.BeginObject();
  json.Key("layout").Int(t.layout);
  WriteBalls(json, t.seen, t.r);
  json.Key("shots").BeginArray();
  for (const SuggestedShot& s : shots) {
    const SeenBall& b = t.seen.balls[static_cast<std::size_t>(s.ball)];
    // The aim where F10 puts the cursor: from the ball's whole-pixel centre, as vyr.exe aims.
    Vec2 cue;
    std::vector<Vec2> others;
    // The object ball is kept out of the others, so it does not count as an obstacle to its own
    // shot. With the cue ball at index 0 and the object ball at 2 of four balls, the others are 1
    // and 3.
    for (std::size_t i = 0; i < t.seen.balls.size(); ++i) {
      const Vec2 at{t.seen.balls[i].x, t.seen.balls[i].y};
      if (static_cast<int>(i) == t.seen.cue) {
        cue = at;
      } else if (static_cast<int>(i) != s.ball) {
        others.push_back(at);
      }
    }
    json.BeginObject();
    json.Key("object");
    Point(json, {b.x, b.y});
    // The cursor point passed here replaces the shot's own rounded aim under "aim"; the remaining
    // keys come from the shot itself.
    WriteShotKeys(json, s.shot,
                  SuggestedAimPoint(t.app.tracking.pocketTable, t.r, {b.x, b.y}, s.shot, cue, others));
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace vyr::cli
