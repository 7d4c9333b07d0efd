/*
 * Runs one vyr-cli command and prints its result as a single JSON document. Run parses the
 * arguments, looks the command up in a table and hands it the parsed line and an empty Json, whose
 * text goes out only after the command has returned. Find and Aim place the screenshot on a
 * simulated desktop through Session and run the tracker, the ball finder and the aim solver there,
 * while Classify reads the probe colours straight from the picture and Tables reports on picture
 * folders without a desktop. A standard exception on the way becomes one error line and exit
 * status 2.
 */
#include "cli.h"

#include <algorithm>
#include <iterator>

#include "app/app.h"
#include "common.h"
#include "platform/sim/sim_desktop.h"

namespace vyr::cli {
namespace {

// The program on a desktop whose whole screen is the screenshot: the game window at (0, 0),
// so that picture coordinates are window coordinates.
struct Session {
  Session(Image shot, const CommandLine& line) : sim(shot.Width(), shot.Height()), app(sim) {
    sim.Attach(app);
    // Both sizes are taken before the call below: its arguments are evaluated in no fixed order,
    // so the rectangle must not be read from a picture that may already be moved away.
    const int width = shot.Width(), height = shot.Height();
    sim.AddWindow(std::string(kGameWindowTitle), 1, {0, 0, width, height}, std::move(shot));
    std::vector<TableChoice> tables = ChooseTables(TableFolders(line.tables));
    // Both lists are indexed by the layout's own number, so slot 0 is not touched here.
    for (int layout = 1; layout <= 4; ++layout) {
      app.tracking.ballRadiusTable[static_cast<std::size_t>(layout)] = kBallRadiusTable[layout];
      app.detection.pic[static_cast<std::size_t>(layout)] = std::move(tables[static_cast<std::size_t>(layout)].picture);
    }
    // One tracker tick: the layout, the pockets and the capture buffer, as the program has them.
    sim.Run([this] { TrackerTick(app); });
    // This asks whether --layout was given, not what it holds, so 0 passes too and makes Find skip
    // its search. It follows the tick so that the given number replaces the one the tick left, and
    // the pocket table is rebuilt to agree with it.
    if (line.layout) {
      app.tracking.tableType = static_cast<std::uint8_t>(*line.layout);
      BuildPocketTable(app, app.tracking.tableType);
    }
    app.settings.option1 = line.mode;
  }

  // Must stay declared before app: members are built in this order and app's constructor takes
  // sim. They are destroyed in reverse, so app goes while sim still exists.
  SimDesktop sim;
  App app;
};

// The keys depend on the kind of step: clear and show carry only their name, and a circle takes
// its centre from x1 and y1 but writes it as x and y.
void WriteOp(Json& json, const OverlayOp& op) {
  json.BeginObject();
  switch (op.kind) {
    case OverlayOp::Kind::Clear:
      json.Key("op").String("clear");
      break;
    case OverlayOp::Kind::Show:
      json.Key("op").String("show");
      break;
    case OverlayOp::Kind::Line:
      json.Key("op").String("line").Key("x1").Float(op.x1).Key("y1").Float(op.y1);
      json.Key("x2").Float(op.x2).Key("y2").Float(op.y2).Key("colour").Int(op.colour);
      break;
    case OverlayOp::Kind::Circle:
      json.Key("op").String("circle").Key("x").Float(op.x1).Key("y").Float(op.y1);
      json.Key("r").Float(op.radius).Key("colour").Int(op.colour);
      break;
    case OverlayOp::Kind::Fill:
      json.Key("op").String("fill").Key("x1").Float(op.x1).Key("y1").Float(op.y1);
      json.Key("x2").Float(op.x2).Key("y2").Float(op.y2).Key("colour").Int(op.colour);
      break;
  }
  json.EndObject();
}

}  // namespace

void Classify(const CommandLine& line, Json& json) {
  const Image shot = ReadShot(line.shots.at(0));
  const ProbeVerdict v = JudgeProbes([&](int dx, int dy) { return ProbeRead(shot, dx, dy); });
  const std::string_view status = StatusFor(v);
  json.BeginObject();
  json.Key("layout").Int(v.kind == ProbeVerdict::Kind::Layout ? v.layout : 0);
  // A colour that changes nothing leaves the status a fresh tracker shows.
  json.Key("status").String(status.empty() ? kStatusInitial : status);
  json.Key("probes").BeginObject();
  json.Key("main").Int(v.main);
  json.Key("second");
  // The key is already written, so a verdict without this probe must still write a value, here
  // null.
  v.second ? json.Int(*v.second) : json.Null();
  json.Key("frame");
  v.frame ? json.Int(*v.frame) : json.Null();
  json.EndObject();
  json.EndObject();
}

void Find(const CommandLine& line, Json& json) {
  const ScreenPoint point{line.x, line.y};
  Session s(ReadShot(line.shots.at(0)), line);
  const std::uint8_t layout = s.app.tracking.tableType;
  json.BeginObject();
  json.Key("layout").Int(layout);
  if (layout < 1 || layout > 4) {
    // Without a layout there is no picture to compare with: the program does not search.
    json.Key("found").Bool(false).Key("centre").Null();
  } else {
    ScreenPoint centre;
    // FindBall also leaves its verdict in app.detection, so the found flag and the radius below
    // are read from there, after the call.
    s.sim.Run([&] { centre = FindBall(s.app, point); });
    json.Key("found").Bool(s.app.detection.ballFound);
    json.Key("centre").Pair(centre.x, centre.y);
  }
  json.Key("radius").Float(s.app.detection.ballRadius);
  json.EndObject();
}

void Aim(const CommandLine& line, Json& json) {
  const ScreenPoint point{line.x, line.y};
  Session s(ReadShot(line.shots.at(0)), line);
  App& app = s.app;
  if (line.target) {
    // The combination target takes slot 0 of the pocket table, so it shows up as the first entry
    // of "pockets" below. ParsePair has already held both numbers to -32768 to 32767, so the casts
    // lose nothing.
    app.tracking.pocketTable.x[0] = static_cast<std::int16_t>(line.target->first);
    app.tracking.pocketTable.y[0] = static_cast<std::int16_t>(line.target->second);
    app.aim.combinationTarget = true;  // as if a shot had been made with that aim point
  }
  if (line.offset) {
    app.aim.aimOffset = {static_cast<std::int16_t>(line.offset->first), static_cast<std::int16_t>(line.offset->second)};
  }
  app.settings.check2 = line.guides ? 1 : 0;
  app.settings.check3 = line.cursor ? 1 : 0;
  std::vector<OverlayOp> drawing;
  // Attached after Session has run its tick, so the list starts with the steps of the aim itself.
  app.overlay.SetJournal(&drawing);
  // SolveAim is given no point, only app, so the point has to be in place as the simulated cursor
  // before it runs.
  s.sim.SetCursor(point.x, point.y);
  s.sim.Run([&] { SolveAim(app); });

  const bool found = app.detection.ballFound;
  json.BeginObject();
  json.Key("layout").Int(app.tracking.tableType);
  json.Key("found").Bool(found);
  // The cue ball is never the object ball: found, but no aim.
  json.Key("cue_ball").Bool(app.aim.onCueBall);
  json.Key("ball");
  found && !app.aim.onCueBall ? json.Pair(app.aim.currentBall.x, app.aim.currentBall.y) : json.Null();
  json.Key("pockets").BeginArray();
  for (std::size_t i = 0; i <= 6; ++i) json.Pair(app.tracking.pocketTable.x[i], app.tracking.pocketTable.y[i]);
  json.EndArray();
  json.Key("aim_points").BeginArray();
  for (std::size_t i = 0; i <= 6; ++i) json.Pair(app.aim.aimX[i], app.aim.aimY[i]);
  json.EndArray();
  json.Key("selected").Int(app.aim.selectedPocket);
  json.Key("cursor");
  if (s.sim.CursorMoves().empty()) {
    json.Null();
  } else {
    json.Pair(s.sim.CursorMoves().back().x, s.sim.CursorMoves().back().y);
  }
  json.Key("drawing").BeginArray();
  for (const OverlayOp& op : drawing) WriteOp(json, op);
  json.EndArray();
  json.EndObject();
}

void Tables(const CommandLine& line, Json& json) {
  const auto folders = TableFolders(line.tables);
  const std::vector<TableChoice> choices = ChooseTables(folders);
  json.BeginObject();
  json.Key("folders").BeginArray();
  for (const auto& folder : folders) json.String(PathToUtf8(folder));
  json.EndArray();
  json.Key("tables").BeginArray();
  for (int layout = 1; layout <= 4; ++layout) {
    const TableChoice& c = choices[static_cast<std::size_t>(layout)];
    json.BeginObject();
    json.Key("layout").Int(layout);
    // An empty source means that no file of the player's was chosen for this layout.
    json.Key("in_use").String(c.source.empty() ? "built-in" : PathToUtf8(c.source));
    json.Key("rejected").BeginArray();
    for (const TableFileVerdict& file : c.files) {
      // A file without a reason was not passed over, so it does not belong under "rejected".
      if (file.reason.empty()) continue;
      json.BeginObject().Key("file").String(PathToUtf8(file.path)).Key("reason").String(file.reason).EndObject();
    }
    json.EndArray();
    // Writes into the table's object, so it has to come before that object is closed.
    DescribeProgress(json, layout, folders);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  using Command = void (*)(const CommandLine&, Json&, std::ostream&);
  // The lambdas capture nothing, which is what lets them convert to the plain function pointer of
  // Command. The names must match those in Commands(), by which the arguments were parsed.
  static const std::pair<std::string_view, Command> kCommands[] = {
      {"classify", [](const CommandLine& l, Json& j, std::ostream&) { Classify(l, j); }},
      {"find", [](const CommandLine& l, Json& j, std::ostream&) { Find(l, j); }},
      {"aim", [](const CommandLine& l, Json& j, std::ostream&) { Aim(l, j); }},
      {"tables", [](const CommandLine& l, Json& j, std::ostream&) { Tables(l, j); }},
      {"capture", [](const CommandLine& l, Json& j, std::ostream&) { Capture(l, j); }},
      {"learn", [](const CommandLine& l, Json& j, std::ostream&) { Learn(l, j); }},
      {"diagnose", [](const CommandLine& l, Json& j, std::ostream&) { Diagnose(l, j); }},
      {"shots", [](const CommandLine& l, Json& j, std::ostream&) { Shots(l, j); }},
      {"suggest", [](const CommandLine& l, Json& j, std::ostream&) { Suggest(l, j); }},
  };
  // Whatever a file name or an argument holds, an error is one line of UTF-8.
  const auto refuse = [&](std::string_view why) {
    err << "vyr-cli: " << OneLine(why) << '\n';
    return 2;
  };
  try {
    const CommandLine line = ParseCommandLine(args);
    if (line.command == "help") {
      out << (line.topic.empty() ? Usage() : CommandUsage(line.topic));
      return 0;
    }
    if (line.command == "version") {
      out << "vyr-cli " << VYR_VERSION << '\n';
      return 0;
    }
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [&](const auto& c) { return c.first == line.command; });
    // Reached when Commands() declares a name that kCommands lacks, since the parser has already
    // refused names it does not know.
    if (command == std::end(kCommands)) return refuse(line.command + ": declared but not built into this vyr-cli");
    Json json;
    // The document is gathered in memory first, so a command that throws halfway leaves nothing on
    // `out`.
    command->second(line, json, err);
    out << json.Text() << '\n';
    return 0;
  } catch (const std::exception& failure) {
    return refuse(failure.what());
  }
}

}  // namespace vyr::cli
