// vyr-cli shots: every ball on a screenshot, the cue ball, and the shots of the ball under a point
// planned as vyr.exe plans them with "智能选袋" on.

#include <cmath>

#include "app/app.h"
#include "common.h"
#include "common/numeric.h"
#include "detection/all_balls.h"
#include "platform/sim/sim_desktop.h"

namespace vyr::cli {
namespace {

// Coordinates and measures to a hundredth.
Json& Number(Json& json, double value) { return json.Float(static_cast<float>(std::round(value * 100.0) / 100.0)); }
Json& Point(Json& json, Vec2 p) {
  json.BeginArray();
  Number(json, p.x);
  Number(json, p.y);
  return json.EndArray();
}

std::string ColourHex(Colour c) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (const unsigned channel : {RedOf(c), GreenOf(c), BlueOf(c)}) {
    text += kDigits[channel >> 4];
    text += kDigits[channel & 15u];
  }
  return text;
}

void WriteShot(Json& json, const PlannedShot& s) {
  json.BeginObject();
  json.Key("pocket").Int(s.pocket);
  json.Key("kind").String(s.cushion == Cushion::None ? "direct" : "bank");
  json.Key("cushion");
  s.cushion == Cushion::None ? json.Null() : json.String(CushionName(s.cushion));
  // The aim point as the program puts the cursor on it: whole pixels.
  json.Key("aim").Pair(static_cast<long long>(RoundHalfEven(s.aim.x)), static_cast<long long>(RoundHalfEven(s.aim.y)));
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
  json.EndObject();
}

}  // namespace

void Shots(const CommandLine& a, Json& json) {
  const std::string& file = a.shots.at(0);
  Image shot = ReadShot(file);
  const int width = shot.Width(), height = shot.Height();
  std::vector<TableChoice> tables = ChooseTables(TableFolders(a.tables));

  // The program on a desktop whose whole screen is the screenshot: the game window at (0, 0).
  SimDesktop sim(width, height);
  App app(sim);
  sim.Attach(app);
  sim.AddWindow(std::string(kGameWindowTitle), 1, {0, 0, width, height}, shot);
  for (std::size_t layout = 1; layout <= 4; ++layout) {
    app.tracking.ballRadiusTable[layout] = kBallRadiusTable[layout];
    app.detection.pic[layout] = std::move(tables[layout].picture);
  }
  sim.Run([&] { TrackerTick(app); });
  if (a.layout) {
    app.tracking.tableType = static_cast<std::uint8_t>(*a.layout);
    BuildPocketTable(app, app.tracking.tableType);
  }
  const std::uint8_t layout = app.tracking.tableType;
  if (layout < 1 || layout > 4) throw Refusal(file + ": shows none of the four tables; give --layout N");

  // Every ball, as the smart pocket choice sees them.
  const float r = kBallRadiusTable[layout];
  const Image& reference = app.detection.pic[layout];
  BallScanWork work;
  SeenBalls seen;
  FindAllBalls(shot, reference, ClothBox(app.tracking.pocketTable, r, reference.Width(), reference.Height()), r, work,
               seen, layout);

  // The ball under the cursor and its plan, by the solver itself with the setting on.
  app.settings.option1 = 2;
  app.settings.smartPocket = 1;
  sim.SetCursor(a.ball->first, a.ball->second);
  sim.Run([&] { SolveAim(app); });
  const bool found = app.detection.ballFound;

  json.BeginObject();
  json.Key("layout").Int(layout);
  json.Key("balls").BeginArray();
  for (const SeenBall& b : seen.balls) {
    json.BeginObject();
    json.Key("centre");
    Point(json, {b.x, b.y});
    json.Key("radius").Float(r);
    json.Key("colour").String(ColourHex(b.colour));
    json.Key("cue").Bool(b.cue);
    json.EndObject();
  }
  json.EndArray();
  json.Key("object");
  found ? json.Pair(app.aim.currentBall.x, app.aim.currentBall.y) : json.Null();
  json.Key("cue");
  if (seen.cue >= 0) {
    const SeenBall& cue = seen.balls[static_cast<std::size_t>(seen.cue)];
    Point(json, {cue.x, cue.y});
  } else {
    json.Null();
  }
  json.Key("shots").BeginArray();
  if (found && app.aim.smart.ready) {
    for (const PlannedShot& s : app.aim.smart.shots) WriteShot(json, s);
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace vyr::cli
