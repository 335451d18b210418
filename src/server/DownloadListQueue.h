#pragma once

#include "server/DownloadQueueKey.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

struct DownloadFilterInfo;

// The source queue of a list. Every object of both worlds is offered to the list: the local copy stands for its object
// (one marked for deletion keeps its server copy out as well), and the offers are ordered by their objects' sort keys
// (comment, else description, else creation time as text; ties: local copies first, then by id). The offer at position
// i expands its object at base + 0.4 + 0.1 × i, base being the list's priority. A key's value is the least any offer
// gives it, the earlier offer's of equal ones; an object of the list's server answer comes at the base itself where
// that is less.
// Each offer keeps what its expansion brought as offsets from where it expanded, and which objects the expansion looked
// up, and values are worked out when asked for. A change of some objects of the worlds thus expands only those objects
// and the offers that looked them up again, and an offer that came or went before others only moves them; the queue then
// answers what offering everything afresh would.
class DownloadListQueue {
 public:
  using Body = std::function<void(const DownloadQueueKey& key, double value, const QStringList& list)>;
  // Where an object is offered: its sort key and whether only the server holds it; none when it is not offered.
  using Placement = std::optional<std::pair<QString, bool>>;
  // The places of the objects that changed, as worked out in one run for every list.
  using Placements = std::unordered_map<QString, Placement>;
  // For each key, how many of the lists that share the counts count it for the progress: the progress looks a key up
  // once there rather than once in every list.
  using SharedCounts = std::unordered_map<DownloadQueueKey, int, DownloadQueueKeyHash>;

  DownloadListQueue() = default;
  // Offers point into the containers, which take them along when moved; the shared counts go along, and the queue moved
  // away from counts in them no more.
  DownloadListQueue(DownloadListQueue&& other) noexcept;
  DownloadListQueue& operator=(DownloadListQueue&& other) noexcept;
  DownloadListQueue(const DownloadListQueue&) = delete;
  DownloadListQueue& operator=(const DownloadListQueue&) = delete;

  // From now on the keys that count for the progress are counted in the given counts too; none stops it, taking out
  // what the queue counted there.
  void shareCounts(SharedCounts* counts);

  // Offers every object anew to the entry's filter, with the entry's server answer.
  void offerAll(const DownloadFilterInfo& entry);
  // Takes in what changed in the worlds since the last offers: adds to touched the keys that came, went or are given
  // by other offers than before. Answers false when every object had to be offered anew; touched then tells nothing.
  bool offerChanged(const DownloadFilterInfo& entry, std::vector<DownloadQueueKey>& touched, Placements& placements);
  // The objects of the list's server answer; their keys are added to touched.
  void setListed(const QSet<QString>& objectIds, std::vector<DownloadQueueKey>& touched);

  bool contains(const DownloadQueueKey& key) const { return _holdings.contains(key); }
  // The key's value and the strings its request needs.
  std::optional<std::pair<double, QStringList>> find(const DownloadQueueKey& key) const;
  void forEachEntry(const Body& body) const;
  // Whether the key's value lies below the progress bound.
  bool countsForProgress(const DownloadQueueKey& key) const;
  // Every key, and whether it counts for the progress.
  void forEachKey(const std::function<void(const DownloadQueueKey& key, bool countsForProgress)>& body) const;
  // The progress weight of the entries below the progress bound.
  double progressWeight() const { return static_cast<double>(_progressTenths) / 10.0; }

 private:
  struct Offer;
  struct Holding;
  // One entry that an offer's expansion brings.
  struct Entry {
    DownloadQueueKey key;
    double offset;
    QStringList list;
    Offer* offer;
    Holding* holding = nullptr;
    // Where the holding lists it.
    std::size_t slot = 0;
    // Whether its value lies below the progress bound.
    bool belowTheBound = false;
  };
  struct TextHash {
    std::size_t operator()(const QString& text) const { return qHash(text); }
  };
  // The offers whose expansion looked up an object, by the object's id.
  using Readers = std::unordered_map<QString, std::vector<Offer*>, TextHash>;
  struct Offer {
    QString objectId;
    QString sortKey;
    // Objects only the server world holds come after the local ones of the same key.
    bool serverOnly = false;
    std::size_t position = 0;
    std::vector<Entry> entries;
    // The least offset of the entries: an offer that moves can change the progress only where it comes near the bound.
    double leastOffset = 0;
    // The readers of each object the expansion looked up, this offer among them.
    std::vector<Readers::value_type*> reads;
  };
  // What the offers and the answer give one key.
  struct Holding {
    std::vector<Entry*> entries;
    // How many of the entries lie below the progress bound: the key counts for the progress when one does.
    std::size_t belowTheBound = 0;
    bool listed = false;
    bool countsForProgress = false;
    // Each change counts a key once, after every offer has its place and its entries.
    std::uint64_t countedIn = 0;
  };
  static bool comesBefore(const Offer* a, const Offer* b);
  static Placement placement(const QString& objectId);
  double base(std::size_t position) const;
  // The value the key is given and the entry that gives it; none for the answer's own.
  std::pair<double, const Entry*> least(const Holding& holding) const;
  void forgetAll();
  // False when a world changed as a whole.
  bool collectChanged(QSet<QString>& objectIds) const;
  void followJournals();
  void place(Offer& offer, std::size_t& firstMoved);
  void unplace(const Offer& offer, std::size_t& firstMoved);
  // Answers the objects the expansion looked up.
  QSet<QString> expand(Offer& offer, const DownloadFilterInfo& entry);
  // The offer's expansion brings its entries anew; a key it brought before keeps its holding.
  void expandAgain(Offer& offer, const DownloadFilterInfo& entry, std::vector<DownloadQueueKey>& keys);
  void hold(Offer& offer, const std::vector<Entry>& before, std::vector<DownloadQueueKey>& keys);
  void withdraw(const std::vector<Entry>& entries, std::vector<DownloadQueueKey>& keys);
  void noteReads(Offer& offer, const QSet<QString>& reads);
  void dropReads(Offer& offer);
  // Gives the offers from that place on their positions; answers those that moved near enough to the progress bound
  // to change what counts for it.
  std::vector<Offer*> renumberFrom(std::size_t firstMoved);
  // Whether each entry of the offer lies below the progress bound where the offer stands now.
  void placeEntries(Offer& offer);
  // A key nothing gives any more leaves the queue; the others are counted for the progress again.
  void settle(const DownloadQueueKey& key);
  void settle(const DownloadQueueKey& key, Holding& holding);
  void countShared(const DownloadQueueKey& key, int change);

  double _priority = 0;
  std::unordered_map<QString, Offer, TextHash> _offers;
  std::vector<Offer*> _order;
  std::unordered_map<DownloadQueueKey, Holding, DownloadQueueKeyHash> _holdings;
  Readers _readers;
  QSet<QString> _listed;
  // The journals of the worlds as far as the offers follow them.
  qint64 _localPosition = 0;
  qint64 _serverPosition = 0;
  qint64 _progressTenths = 0;
  std::uint64_t _change = 0;
  SharedCounts* _sharedCounts = nullptr;
};
