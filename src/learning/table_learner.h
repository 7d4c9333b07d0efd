#pragma once

// Learning the picture of an empty table from what the game shows. The ball finder compares the
// screen with a picture of the empty table, pixel for pixel; a picture drawn by anyone but the
// game itself fits nowhere. The learner watches frames of the game window (from its top-left
// corner), keeps only still frames, and lets every distinct still scene vote, per pixel, for the
// colour it shows. Balls move between scenes; the table does not: the colour that keeps winning
// is the table's. Plain logic on pictures, shared by vyr.exe (frames from the screen) and
// vyr-cli learn (screenshots).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/image.h"
#include "learning/mirror_fill.h"
#include "learning/resting_balls.h"
#include "learning/sample_mask.h"
#include "learning/scene_objects.h"
#include "platform/platform.h"

namespace vyr {

// Where a layout's picture lies and which part of it matters.
struct LearnGeometry {
  int layout = 0;
  int width = 0, height = 0;  // the layout's picture
  // The part the ball finder can reach: the rectangle of the pocket points grown by a ball's
  // diameter (the cloth inside the cushions and a ball's width beyond), clipped to the picture.
  PixelBox reach;
  // The mirror axes of the table, through the centre of the pocket points' rectangle: x mirrors
  // to mirrorX - x, y to mirrorY - y.
  int mirrorX = 0, mirrorY = 0;
  int ballDiameter = 0;  // whole pixels, rounded up
  double ballRadius = 0;
  // Where the centre of a ball on the table may lie: the cloth inset by a ball's radius. (A
  // pocket's mouth is round itself: a ball in its jaw is not looked for.)
  std::vector<PixelBox> ballCentres;
};
LearnGeometry LearnGeometryOf(int layout);

enum class LearnPhase : std::uint8_t {
  Unchecked,  // nothing known yet: the built-in picture is in use until a still frame says whether it fits
  BuiltIn,    // the built-in picture fits the game: nothing to learn
  Learning,   // the built-in picture does not fit: still scenes vote
  Learned,    // every pixel the finder can reach is settled: the learned picture is in use
};

// What one frame did.
struct FrameOutcome {
  enum class Kind {
    NoPrevious,  // nothing to compare it with yet
    Moving,      // the table area changed since the previous frame: not counted
    SeenBefore,  // a still frame of a scene that has already voted
    NewScene,    // a still frame of a scene not seen before
  };
  Kind kind = Kind::NoPrevious;
  bool judged = false;        // a still frame was compared with the picture in use
  double disagreement = 0;    // the share of the compared pixels that differ from it
  bool voted = false;         // the frame voted as a new scene
  int balls = 0;              // balls found resting in a new scene
  bool suspect = false;       // it disagrees over most of the finder's reach: the artwork may have changed
  bool changeConfirmed = false;  // several scenes in a row disagreed: the learned picture was dropped
  bool becameLearned = false;
  bool pictureChanged = false;   // the picture in use is not what it was before this frame
  long long changedPixels = 0;   // pixels of the learned picture the vote changed
};

class TableLearner {
 public:
  // A pixel is settled once its colour leads the vote by this many scenes...
  static constexpr int kSettleVotes = 3;
  // ... and a lead never grows beyond this, so a colour that stood for a long time (a ball that
  // did not move) gives way within kMaxLead + kSettleVotes scenes once it is gone.
  static constexpr int kMaxLead = 6;
  // The built-in picture fits when at most this share of the finder's reach differs (balls).
  static constexpr double kFitsShare = 0.15;
  // More than this share differing: not the table this picture shows.
  static constexpr double kChangedShare = 0.5;
  // So many distinct still scenes in a row must disagree before the artwork counts as changed.
  static constexpr int kConfirmScenes = 3;
  // Scenes recognised when they come again.
  static constexpr std::size_t kRememberedScenes = 16;
  // Pixels under the balls of the latest scene count as learned (they wait for the balls to
  // move) only while the balls cover at most this share of the reach; more is no game of balls.
  static constexpr int kMostUnderBallsPercent = 20;

  TableLearner(int layout, const Image& builtIn);
  // It keeps a view of its own built-in picture: not to be copied.
  TableLearner(const TableLearner&) = delete;
  TableLearner& operator=(const TableLearner&) = delete;

  const LearnGeometry& Geometry() const { return geometry_; }

  // --- Frames of the game window, sampled by the tracker ---
  // Where the caller copies the next frame: a picture of the layout's size.
  Image& FrameBuffer();
  // Judges the frame just copied: a still frame (the reach unchanged since the previous frame)
  // is compared with the picture in use and, when it shows a new scene, votes. The pixels that
  // `hidden` leaves out (Vyr's own window and drawing, other windows above the game; picture
  // pixels) are not looked at: they are no part of the table, and wait until a later frame shows
  // them. A frame in which they cover the whole reach is dropped. Nor do the balls resting in a
  // new scene vote, nor their edges.
  FrameOutcome TakeFrame(const SampleMask& hidden);
  FrameOutcome TakeFrame();
  // The copy cannot be trusted (the window moved during it): the next frame has nothing to be
  // compared with.
  void DropFrame();

  // --- A trigger's look round the cursor ---
  // Pixels of `box` that no scene has shown yet (under a ball that stood there since the first
  // look, say, which has left since) show in the picture in use as `copy` (the game window's pixels,
  // at least in `box`) shows them now, except under the balls found there and what `hidden` leaves
  // out: the finder compares with the cloth the ball left rather than with the built-in picture.
  // `copy` must hold `box` grown by a ball's diameter. Nothing votes. Returns how many pixels of the
  // picture in use changed.
  long long ShowUnseen(const Image& copy, PixelBox box, const SampleMask& hidden);
  // Whether ShowUnseen could change anything in `box`: a pixel there that no scene has shown yet,
  // in a phase that shows such pixels. Without one, the trigger need not copy the screen for it.
  bool MayShowUnseen(PixelBox box) const;
  // The places of the balls of the latest new scene where a pixel no scene has shown lies (a ball
  // there since the first look), each a box that ShowUnseen may be given; and ShowUnseen for each
  // of them that `copy` (holding each box grown by a ball's diameter) no longer shows the ball in:
  // a look at the whole table (the smart pocket choice) then sees no ball where one has gone since
  // the learner last looked.
  std::vector<PixelBox> UnseenBallPlaces() const;
  long long ShowUnseenWhereBallsLeft(const Image& copy, const SampleMask& hidden);

  // --- Screenshots: each one a still scene (vyr-cli learn) ---
  // Votes for the frame's top-left picture-sized area, whatever the phase; a frame smaller
  // than the picture is not counted.
  FrameOutcome LearnScene(const Image& frame);

  // --- What was learned before ---
  // A learned picture found at start: in use at once, and checked by the first still frame.
  // Without restored progress its colours count as settled with the longest lead.
  void AdoptPicture(const Image& picture);
  // The vote as SaveProgress wrote it; the reason when the bytes are refused (nothing changes then).
  std::string RestoreProgress(std::span<const std::uint8_t> bytes);
  std::vector<std::uint8_t> SaveProgress() const;
  // Forgets everything learned: the built-in picture again, to be checked anew.
  void Forget();

  // --- State ---
  LearnPhase Phase() const { return phase_; }
  bool Suspect() const { return suspect_; }
  // Learning again after the artwork changed, and nothing settled yet.
  bool Relearning() const { return relearning_ && settledInReach_ + fill_.FilledInReach() == 0; }
  // The picture the ball finder compares with: the built-in one (unchecked, fitting, or while a
  // change is suspected), else the built-in one with every pixel a scene has shown in the colour
  // its vote leads with (settled or not: what a scene shows of a pixel with the balls left out is
  // the table), or the colour of its mirror where it is filled.
  const Image& InUse() const { return phase_ == LearnPhase::Unchecked || phase_ == LearnPhase::BuiltIn || suspect_ ? builtIn_ : picture_; }
  // Changes whenever the picture in use may have changed.
  std::uint64_t InUseVersion() const { return inUseVersion_; }
  // The learned picture itself, whatever is in use (the picture to save).
  const Image& Learned() const { return picture_; }
  // The balls found resting in the latest new still scene.
  const std::vector<RestingBall>& RestingBalls() const { return objects_.Balls(); }
  // The learned share of the finder's reach, 0 to 1: settled pixels, pixels no scene has shown that
  // are filled from their mirrors, pixels not yet learned under the balls resting in the latest new
  // scene, which are learned once those have moved, and pixels with a vote that the latest new scene
  // could not show (under a window or Vyr's drawing). A pixel no scene has voted for counts only under
  // a ball: what a window has hidden since the first look waits for the window to go.
  double SettledShare() const;
  int SettledPercent() const;  // rounded down
  // Pixels of the reach that the latest new scene showed without a vote yet, as they changed
  // since the scene before or it could not show them (what a window hid and has left): a learned
  // table with some of them has not finished learning what it could not see before.
  long long OpenInView() const { return openInView_; }
  // The picture as learned so far: settled and filled pixels, elsewhere the colour that leads.
  Image Composed() const;
  // Pixels of the whole picture that are neither settled nor filled, and the box around them.
  long long Undecided(PixelBox* box) const;
  // Whether the pixel's colour is learned: settled, or taken from a mirror.
  bool Decided(int x, int y) const { return Settled(Index(x, y)) || fill_.Filled(Index(x, y)); }
  int Scenes() const { return scenes_; }

 private:
  FrameOutcome Judge(const Image& frame, FrameOutcome out);
  // The box round a ball that ShowUnseen looks at for it.
  PixelBox PlaceOf(const RestingBall& ball) const;
  // Whether the frame's scene is new; a new scene is remembered.
  bool Remember(std::uint64_t sceneHash);
  // The share of the reach in which the frame differs from the picture; `onlySettled` compares
  // settled pixels only, `compared` gives how many were compared.
  double Disagreement(const Image& frame, const Image& picture, bool onlySettled, long long* compared) const;
  // Counts a disagreeing or agreeing judgement; true when a change is confirmed.
  bool Strike(FrameOutcome& out, bool newScene);
  // The scene's vote: what lies on the table is left out, the rest votes.
  void VoteFrame(const Image& frame, FrameOutcome& out);
  // Pixels of the scene that changed and have no lead show what the scene shows, without a vote
  // (and count for OpenInView); how many of the picture's pixels changed.
  long long ShowUnvoted(const Image& frame);
  // The colour a pixel shows in the picture when it is neither settled nor filled.
  Colour Unsettled(std::size_t i) const { return votes_[i] != 0 ? (votes_[i] & 0xFFFFFFu) : (builtIn_.Empty() ? 0 : builtIn_.Row(0)[i]); }
  void BeginLearning(bool afterChange);
  // The picture as the built-in one (black where there is none).
  void ResetPicture();
  void SetPhase(LearnPhase phase);
  void Bump() { ++inUseVersion_; }
  bool Settled(std::size_t i) const { return (votes_[i] >> 24) >= static_cast<std::uint32_t>(kSettleVotes); }
  void Recount();
  // Whether `box` holds a pixel no scene has shown, `hidden` (when given) aside.
  bool AnyUnseen(PixelBox box, const SampleMask* hidden) const;
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(geometry_.width) + static_cast<std::size_t>(x);
  }

  LearnGeometry geometry_;
  long long reachArea_ = 0;
  Image builtIn_;  // the layout's size; empty when there is none
  Image picture_;  // the built-in picture with every pixel learned so far in its learned colour
  std::vector<std::uint32_t> votes_;  // per pixel: lead << 24 | colour
  std::vector<std::uint8_t> everSettled_;  // per pixel: 1 once it has been settled
  MirrorFill fill_;
  long long settledInReach_ = 0;
  long long waitingInReach_ = 0;  // undecided pixels of the reach the latest new scene could not show (see SettledShare)
  long long openInView_ = 0;      // see OpenInView
  LearnPhase phase_ = LearnPhase::Unchecked;
  bool suspect_ = false;
  bool relearning_ = false;
  int strikes_ = 0;
  int scenes_ = 0;
  std::uint64_t inUseVersion_ = 1;

  SampleMask hidden_;    // of the frame being judged
  SampleMask previousHidden_;  // of the frame it is compared with
  SampleMask stillMask_;       // both: what the stillness test leaves out
  SampleMask ballsMask_, changesMask_;  // of the scene voting: its resting balls, what else changed
  SampleMask voteMask_;  // all that does not vote: hidden_, the balls, the changes
  SceneObjects objects_;
  std::array<Image, 2> frames_;
  int current_ = 0;
  bool hasPrevious_ = false;
  std::array<std::uint64_t, kRememberedScenes> recent_{};
  std::size_t recentCount_ = 0, recentNext_ = 0;
};

// The file names of a layout's learned picture and of its learning progress.
std::string LearnedPictureName(int layout);   // "3.bmp"
std::string LearnedProgressName(int layout);  // "3.progress"

}  // namespace vyr
