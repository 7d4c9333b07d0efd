#include "cli.h"

#include "app/app.h"
#include "common.h"
#include "platform/sim/sim_desktop.h"

namespace vyr::cli {
namespace {

constexpr std::string_view kUsage =
    "usage: vyr-cli classify SHOT.bmp\n"
    "       vyr-cli find SHOT.bmp X Y [--layout N] [--mode auto|right|hotkey] [--tables DIR]\n"
    "       vyr-cli aim SHOT.bmp X Y [--layout N] [--mode auto|right|hotkey] [--target X,Y] [--offset DX,DY]\n"
    "                                [--no-guides] [--no-cursor] [--tables DIR]\n"
    "       vyr-cli tables [--tables DIR]\n"
    "       vyr-cli capture [-o FILE]                      (Windows)\n"
    "       vyr-cli learn SHOT.bmp... [--layout N] -o FILE\n"
    "       vyr-cli diagnose SHOT.bmp [--tables DIR]\n"
    "       vyr-cli shots SHOT.bmp --ball X,Y [--layout N] [--tables DIR]\n"
    "SHOT.bmp is a picture of the game window from its top-left corner; X and Y are points in it.\n"
    "--tables DIR looks for the player's own pictures 1.bmp to 4.bmp in DIR first.\n";

// The options after the command's positional arguments.
struct Options {
  std::optional<int> layout;
  int mode = 2;
  std::optional<std::pair<int, int>> target, offset;
  bool guides = true, cursor = true;
  std::vector<std::string> tables;
};

Options ParseOptions(const Args& args, std::size_t from, bool aimOptions) {
  Options o;
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw Refusal(a + ": needs a value");
      return args[++i];
    };
    if (a == "--layout") {
      o.layout = static_cast<int>(ParseInt(value(), "--layout", 0, 4));
    } else if (a == "--mode") {
      const std::string& m = value();
      if (m == "auto") {
        o.mode = 0;
      } else if (m == "right") {
        o.mode = 1;
      } else if (m == "hotkey") {
        o.mode = 2;
      } else {
        throw Refusal("--mode: expected auto, right or hotkey but got '" + m + "'");
      }
    } else if (a == "--tables") {
      o.tables.push_back(value());
    } else if (aimOptions && a == "--target") {
      o.target = ParsePair(value(), "--target", -32768, 32767);
    } else if (aimOptions && a == "--offset") {
      o.offset = ParsePair(value(), "--offset", -32768, 32767);
    } else if (aimOptions && a == "--no-guides") {
      o.guides = false;
    } else if (aimOptions && a == "--no-cursor") {
      o.cursor = false;
    } else {
      throw Refusal(a + ": unknown option");
    }
  }
  return o;
}

// The program on a desktop whose whole screen is the screenshot: the game window at (0, 0),
// so that picture coordinates are window coordinates.
struct Session {
  Session(Image shot, const Options& o) : sim(shot.Width(), shot.Height()), app(sim) {
    sim.Attach(app);
    const int width = shot.Width(), height = shot.Height();
    sim.AddWindow(std::string(kGameWindowTitle), 1, {0, 0, width, height}, std::move(shot));
    std::vector<TableChoice> tables = ChooseTables(TableFolders(o.tables));
    for (int layout = 1; layout <= 4; ++layout) {
      app.tracking.ballRadiusTable[static_cast<std::size_t>(layout)] = kBallRadiusTable[layout];
      app.detection.pic[static_cast<std::size_t>(layout)] = std::move(tables[static_cast<std::size_t>(layout)].picture);
    }
    // One tracker tick: the layout, the pockets and the capture buffer, as the program has them.
    sim.Run([this] { TrackerTick(app); });
    if (o.layout) {
      app.tracking.tableType = static_cast<std::uint8_t>(*o.layout);
      BuildPocketTable(app, app.tracking.tableType);
    }
    app.settings.option1 = o.mode;
  }

  SimDesktop sim;
  App app;
};

ScreenPoint ParsePoint(const Args& args) {
  if (args.size() < 4) throw Refusal(args[0] + ": expected SHOT.bmp X Y");
  return {static_cast<std::int32_t>(ParseInt(args[2], "X", -1000000, 1000000)),
          static_cast<std::int32_t>(ParseInt(args[3], "Y", -1000000, 1000000))};
}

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
  }
  json.EndObject();
}

}  // namespace

void Classify(const Args& args, Json& json) {
  if (args.size() != 2) throw Refusal("classify: expected one screenshot");
  const Image shot = ReadShot(args[1]);
  const ProbeVerdict v = JudgeProbes([&](int dx, int dy) { return ProbeRead(shot, dx, dy); });
  const std::string_view status = StatusFor(v);
  json.BeginObject();
  json.Key("layout").Int(v.kind == ProbeVerdict::Kind::Layout ? v.layout : 0);
  // A colour that changes nothing leaves the status a fresh tracker shows.
  json.Key("status").String(status.empty() ? kStatusInitial : status);
  json.Key("probes").BeginObject();
  json.Key("main").Int(v.main);
  json.Key("second");
  v.second ? json.Int(*v.second) : json.Null();
  json.Key("frame");
  v.frame ? json.Int(*v.frame) : json.Null();
  json.EndObject();
  json.EndObject();
}

void Find(const Args& args, Json& json) {
  const ScreenPoint point = ParsePoint(args);
  const Options o = ParseOptions(args, 4, false);
  Session s(ReadShot(args[1]), o);
  const std::uint8_t layout = s.app.tracking.tableType;
  json.BeginObject();
  json.Key("layout").Int(layout);
  if (layout < 1 || layout > 4) {
    // Without a layout there is no picture to compare with: the program does not search.
    json.Key("found").Bool(false).Key("centre").Null();
  } else {
    ScreenPoint centre;
    s.sim.Run([&] { centre = FindBall(s.app, point); });
    json.Key("found").Bool(s.app.detection.ballFound);
    json.Key("centre").Pair(centre.x, centre.y);
  }
  json.Key("radius").Float(s.app.detection.ballRadius);
  json.EndObject();
}

void Aim(const Args& args, Json& json) {
  const ScreenPoint point = ParsePoint(args);
  const Options o = ParseOptions(args, 4, true);
  Session s(ReadShot(args[1]), o);
  App& app = s.app;
  if (o.target) {
    app.tracking.pocketTable.x[0] = static_cast<std::int16_t>(o.target->first);
    app.tracking.pocketTable.y[0] = static_cast<std::int16_t>(o.target->second);
  }
  if (o.offset) {
    app.aim.aimOffset = {static_cast<std::int16_t>(o.offset->first), static_cast<std::int16_t>(o.offset->second)};
  }
  app.settings.check2 = o.guides ? 1 : 0;
  app.settings.check3 = o.cursor ? 1 : 0;
  std::vector<OverlayOp> drawing;
  app.overlay.SetJournal(&drawing);
  s.sim.SetCursor(point.x, point.y);
  s.sim.Run([&] { SolveAim(app); });

  const bool found = app.detection.ballFound;
  json.BeginObject();
  json.Key("layout").Int(app.tracking.tableType);
  json.Key("found").Bool(found);
  json.Key("ball");
  found ? json.Pair(app.aim.currentBall.x, app.aim.currentBall.y) : json.Null();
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

void Tables(const Args& args, Json& json) {
  const Options o = ParseOptions(args, 1, false);
  if (o.layout || o.mode != 2) throw Refusal("tables: takes only --tables DIR");
  const auto folders = TableFolders(o.tables);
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
    json.Key("in_use").String(c.source.empty() ? "built-in" : PathToUtf8(c.source));
    json.Key("rejected").BeginArray();
    for (const TableFileVerdict& file : c.files) {
      if (file.reason.empty()) continue;
      json.BeginObject().Key("file").String(PathToUtf8(file.path)).Key("reason").String(file.reason).EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "vyr-cli: no command given (vyr-cli --help lists them)\n";
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    out << kUsage;
    return 0;
  }
  try {
    Json json;
    const std::string& command = args[0];
    if (command == "classify") {
      Classify(args, json);
    } else if (command == "find") {
      Find(args, json);
    } else if (command == "aim") {
      Aim(args, json);
    } else if (command == "tables") {
      Tables(args, json);
    } else if (command == "learn") {
      Learn(args, json, err);
    } else if (command == "diagnose") {
      Diagnose(args, json);
    } else if (command == "capture") {
      Capture(args, json);
    } else if (command == "shots") {
      Shots(args, json);
    } else {
      throw Refusal(command + ": unknown command (classify, find, aim, tables, capture, learn, diagnose, shots)");
    }
    out << json.Text() << '\n';
    return 0;
  } catch (const Refusal& refusal) {
    err << "vyr-cli: " << refusal.what() << '\n';
    return 2;
  } catch (const std::exception& failure) {
    err << "vyr-cli: " << failure.what() << '\n';
    return 2;
  }
}

}  // namespace vyr::cli
