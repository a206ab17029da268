// The Wayland general pasteboard on a real compositor, against the user's
// clipboard tools (wl-copy, wl-paste) and another data-control client.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "paste/pasteboard_snapshot.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_data_control.h"
#include "platform/wayland/wayland_pasteboard.h"
#include "platform/wayland/wayland_platform.h"
#include "tests/wayland/wayland_peers.h"

namespace tavu::test {
namespace {

using platform::kPlainTextType;

constexpr const char* kUtf8Mime = "text/plain;charset=utf-8";

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

platform::Bytes bytes(const ByteString& s) { return platform::Bytes(s.begin(), s.end()); }

// The bytes one type of a snapshot holds, or nothing.
std::optional<ByteString> savedBytes(const PasteboardSnapshot& snapshot, std::string_view type) {
  for (const auto& item : snapshot) {
    for (const auto& [saved, data] : item.representations) {
      if (saved == type) return ByteString(data.begin(), data.end());
    }
  }
  return std::nullopt;
}

class WaylandClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("WAYLAND_DISPLAY") == nullptr) GTEST_SKIP() << "no Wayland session";
    platform::wayland::WaylandStart start = platform::wayland::makeWaylandPlatform();
    ASSERT_TRUE(start.platform) << start.failure;
    helper_ = std::move(start.platform);
  }
  platform::Pasteboard& board() { return helper_->generalPasteboard(); }

  std::unique_ptr<platform::Platform> helper_;
};

// What the user copied with wl-copy comes back exactly, under its own MIME
// type and, for text, as the platform's plain text.
TEST_F(WaylandClipboardTest, SnapshotReadsWhatWlCopyOffersExactly) {
  struct Case {
    std::string mime;
    ByteString data;
    bool text;
  };
  const std::vector<Case> cases = {
      {kUtf8Mime,
       "Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD e\xCC\x81 \xE2\x80\x94 line\n",
       true},
      {"image/png", binaryBytes(70'000), false},
      {"text/uri-list", "file:///tmp/a%20b.txt\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mime);
    ASSERT_TRUE(wlCopy(c.mime, c.data));
    std::optional<PasteboardSnapshot> saved = snapshotPasteboard(board());
    ASSERT_TRUE(saved);
    const PasteboardSnapshot& snapshot = *saved;
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(savedBytes(snapshot, c.mime), c.data);
    if (c.text) {
      EXPECT_EQ(savedBytes(snapshot, kPlainTextType), c.data);
    }
  }
}

// A snapshot asks the owner for each offered type once: plain text and the
// MIME type it is read from come from one transfer. The copy counts against
// the byte cap like every byte kept.
TEST_F(WaylandClipboardTest, SnapshotAsksTheOwnerForEachTypeOnce) {
  std::unique_ptr<platform::wayland::WaylandConnection> connection =
      platform::wayland::WaylandConnection::open("");
  ASSERT_TRUE(connection);
  std::shared_ptr<platform::wayland::DataControl> control =
      platform::wayland::DataControl::start(*connection);
  ASSERT_TRUE(control);
  platform::wayland::WaylandPasteboard owner(control);
  const ByteString text = "caf\xC3\xA9 " + ByteString(100'000, 'x');
  const ByteString html = "<b>caf\xC3\xA9</b>";
  platform::NewPasteboardItem item;
  item.setDataForType(bytes(text), kPlainTextType);
  item.setDataForType(bytes(html), "text/html");
  std::vector<platform::NewPasteboardItem> items;
  items.push_back(std::move(item));
  owner.clearContents();
  owner.writeObjects(std::move(items));
  const std::size_t offered = wlPasteTypes().size();

  const std::uint64_t before = control->transfersRequested();
  std::optional<PasteboardSnapshot> snapshot = snapshotPasteboard(board());
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(control->transfersRequested() - before, offered);
  EXPECT_EQ(savedBytes(*snapshot, kPlainTextType), text);
  EXPECT_EQ(savedBytes(*snapshot, kUtf8Mime), text);
  EXPECT_EQ(savedBytes(*snapshot, "UTF8_STRING"), text);
  EXPECT_EQ(savedBytes(*snapshot, "text/html"), html);

  // Six copies of the text in all (plain text and five MIME types).
  ::setenv("TAVU_CLIPBOARD_MAX_BYTES", std::to_string(text.size() * 11 / 2).c_str(), 1);
  std::optional<PasteboardSnapshot> capped = snapshotPasteboard(board());
  ::unsetenv("TAVU_CLIPBOARD_MAX_BYTES");
  EXPECT_FALSE(capped);
}

// Another program's item with several types (a 20 MB image among them) is
// saved, replaced by our text and given back byte for byte, every type.
TEST_F(WaylandClipboardTest, RestoreGivesBackEveryMimeTypeByteExact) {
  platform::wayland::WaylandStart other = platform::wayland::makeWaylandPlatform();
  ASSERT_TRUE(other.platform) << other.failure;
  const ByteString png = binaryBytes(20 * 1024 * 1024);
  const ByteString html = "<b>caf\xC3\xA9</b>";
  const ByteString text = "caf\xC3\xA9 \xF0\x9F\x98\x80";
  platform::NewPasteboardItem item;
  item.setDataForType(bytes(png), "image/png");
  item.setDataForType(bytes(html), "text/html");
  item.setDataForType(bytes(text), kPlainTextType);
  std::vector<platform::NewPasteboardItem> items;
  items.push_back(std::move(item));
  other.platform->generalPasteboard().clearContents();
  other.platform->generalPasteboard().writeObjects(std::move(items));

  std::optional<PasteboardSnapshot> snapshot = snapshotPasteboard(board());
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(savedBytes(*snapshot, "image/png"), png);
  const std::int64_t written = writeTransientString("dictated", board());
  EXPECT_EQ(wlPaste(kUtf8Mime), "dictated");
  EXPECT_TRUE(restoreSnapshotIfUnchanged(std::move(*snapshot), board(), written));

  EXPECT_EQ(wlPaste("image/png"), png);
  EXPECT_EQ(wlPaste("text/html"), html);
  EXPECT_EQ(wlPaste(kUtf8Mime), text);
  EXPECT_EQ(wlPaste("UTF8_STRING"), text);
}

// Everything we put on the clipboard says it is transient and keeps out of
// clipboard-manager history.
TEST_F(WaylandClipboardTest, OurWritesCarryTheMarkersAndThePasswordManagerHint) {
  writeTransientString("secret text", board());
  std::vector<std::string> types = wlPasteTypes();
  for (std::string_view type : {std::string_view(transientType), std::string_view(autoGeneratedType),
                                std::string_view("x-kde-passwordManagerHint"), std::string_view(kUtf8Mime),
                                std::string_view("text/plain"), std::string_view("UTF8_STRING")}) {
    EXPECT_TRUE(contains(types, type)) << type;
  }
  EXPECT_EQ(wlPaste("x-kde-passwordManagerHint"), "secret");
  EXPECT_EQ(wlPaste(std::string(transientType)), "");
}

// The count moves once for our own write (a clear and its write are one
// change), stays put while nothing happens, and moves when the user copies;
// from then on the pasteboard shows the user's copy, not our data.
TEST_F(WaylandClipboardTest, ChangeCountFollowsSelectionsAndOwnershipEndsWithUserCopy) {
  const std::int64_t before = board().changeCount();
  const std::int64_t written = writeTransientString("ours", board());
  EXPECT_EQ(written, before + 1);
  EXPECT_EQ(board().changeCount(), written);

  ASSERT_TRUE(wlCopy(kUtf8Mime, "the user's"));
  EXPECT_GT(board().changeCount(), written);
  EXPECT_EQ(board().stringForType(kPlainTextType), "the user's");
  auto items = board().pasteboardItems();
  ASSERT_TRUE(items && items->size() == 1);
  EXPECT_FALSE(contains(items->front()->types(), transientType));
}

// The one-step restore gives the saved clipboard back only while nobody has
// written since our write; a copy the user made in between stays.
TEST_F(WaylandClipboardTest, OneStepRestoreLosesToANewerCopy) {
  for (bool userCopies : {false, true}) {
    SCOPED_TRACE(userCopies ? "the user copies after our write" : "nobody writes after us");
    ASSERT_TRUE(wlCopy(kUtf8Mime, "saved"));
    std::optional<PasteboardSnapshot> snapshot = snapshotPasteboard(board());
    ASSERT_TRUE(snapshot);
    const std::int64_t written = writeTransientString("dictated", board());
    if (userCopies) {
      ASSERT_TRUE(wlCopy(kUtf8Mime, "newer"));
    }
    EXPECT_EQ(restoreSnapshotIfUnchanged(std::move(*snapshot), board(), written), !userCopies);
    EXPECT_EQ(wlPaste(kUtf8Mime), userCopies ? "newer" : "saved");
  }
}

// An owner offering more than TAVU_CLIPBOARD_MAX_BYTES cannot be saved whole:
// the snapshot says so instead of keeping part of it.
TEST_F(WaylandClipboardTest, SnapshotOverTheByteCapIsIncomplete) {
  ASSERT_TRUE(wlCopy("image/png", binaryBytes(300'000)));
  ::setenv("TAVU_CLIPBOARD_MAX_BYTES", "200000", 1);
  std::optional<PasteboardSnapshot> capped = snapshotPasteboard(board());
  ::unsetenv("TAVU_CLIPBOARD_MAX_BYTES");
  EXPECT_FALSE(capped);
  std::optional<PasteboardSnapshot> whole = snapshotPasteboard(board());
  ASSERT_TRUE(whole);
  EXPECT_EQ(savedBytes(*whole, "image/png"), binaryBytes(300'000));
}

// Giving back a clipboard that was empty empties it for everyone.
TEST_F(WaylandClipboardTest, RestoringAnEmptySnapshotEmptiesTheClipboard) {
  writeTransientString("dictated", board());
  restoreSnapshot({}, board());
  EXPECT_TRUE(eventually([] { return wlPasteTypes().empty(); }));
  auto items = board().pasteboardItems();
  ASSERT_TRUE(items);
  EXPECT_TRUE(items->empty());
}

}  // namespace
}  // namespace tavu::test
