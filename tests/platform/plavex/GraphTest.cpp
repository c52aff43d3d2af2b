// Connections, notifications and enumerations of the framework graph.
#include <gtest/gtest.h>

#include <memory>

#include "PlavexTestUtil.h"

using plavextest::Fails;
using plavextest::Ok;
using plavextest::Received;
using plavextest::TestDestination;
using plavextest::TestFilter;
using plavextest::TestSource;
using Log = std::vector<std::string>;

namespace {

TEST(Graph, ConnectAsksBothChecksThenTellsBothSides) {
  Log log;
  TestSource src("src", &log);
  // Source and destination write to one log, so the lists below prove the order between the two
  // sides as well.
  TestDestination dst("dst", &log);
  ASSERT_TRUE(Ok(PlavexDataConnect(&src, &dst)));
  // Both checks come before either side is told of the connection, so a refusal leaves nothing to
  // take back.
  EXPECT_EQ(log, (Log{"src:AddDestinationCheck", "dst:AddSourceCheck", "src:AddedDestination",
                      "dst:AddedSource"}));
  EXPECT_TRUE(PlavexIsConnected(&src, &dst));

  log.clear();
  ASSERT_TRUE(Ok(PlavexDataConnect(&src, &dst)));  // already connected: nothing asked
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(PlavexGetDataDestinationCount(&src), 1);

  ASSERT_TRUE(Ok(PlavexDataDisconnect(&src, &dst)));
  EXPECT_EQ(log, (Log{"src:RemoveDestinationCheck", "dst:RemoveSourceCheck",
                      "src:RemovedDestination", "dst:RemovedSource"}));
  EXPECT_FALSE(PlavexIsConnected(&src, &dst));
}

TEST(Graph, ARefusingCheckLeavesThingsUnconnected) {
  struct Case {
    bool sourceRefuses;
    Log expected;
    long code;
  };
  // The source is asked first. When it refuses with 1007, the destination is not asked at all;
  // when it agrees, the destination can still refuse with 1010. No removal is logged in either
  // case, because nobody was told of a connection.
  const Case cases[] = {
      {true, {"src:AddDestinationCheck"}, 1007},
      {false, {"src:AddDestinationCheck", "dst:AddSourceCheck"}, 1010},
  };
  for (const Case& c : cases) {
    Log log;
    TestSource src("src", &log);
    TestDestination dst("dst", &log);
    src.refuseAdd = c.sourceRefuses;
    dst.refuseAdd = !c.sourceRefuses;
    EXPECT_TRUE(Fails(PlavexDataConnect(&src, &dst), c.code));
    EXPECT_EQ(log, c.expected);
    EXPECT_FALSE(PlavexIsConnected(&src, &dst));
    EXPECT_EQ(PlavexGetDataSourceCount(&dst), 0);
  }
}

TEST(Graph, ARefusedDisconnectKeepsTheConnection) {
  Log log;
  TestSource src("src", &log);
  TestDestination dst("dst", &log);
  ASSERT_TRUE(Ok(PlavexDataConnect(&src, &dst)));
  log.clear();
  // The source has already agreed by the time the destination refuses, and yet the connection has
  // to stay.
  dst.refuseRemove = true;
  EXPECT_TRUE(Fails(PlavexDataDisconnect(&src, &dst), 1010));
  EXPECT_EQ(log, (Log{"src:RemoveDestinationCheck", "dst:RemoveSourceCheck"}));
  EXPECT_TRUE(PlavexIsConnected(&src, &dst));
  dst.refuseRemove = false;
  ASSERT_TRUE(Ok(PlavexDataDisconnect(&src, &dst)));

  log.clear();
  EXPECT_TRUE(Fails(PlavexDataDisconnect(&src, &dst), 1014));  // not connected: nobody asked
  EXPECT_TRUE(log.empty());
}

TEST(Graph, AFailingAddedSlotTakesTheConnectionBack) {
  Log log;
  TestSource src("src", &log);
  TestDestination dst("dst", &log);
  // This fails later than a refused check: the source has already heard AddedDestination. It
  // therefore has to be told of the removal, and that is the last entry in the log.
  dst.failAdded = true;
  EXPECT_TRUE(Fails(PlavexDataConnect(&src, &dst), 1005));
  EXPECT_FALSE(PlavexIsConnected(&src, &dst));
  EXPECT_EQ(log.back(), "src:RemovedDestination");  // the source hears it undone
}

TEST(Graph, NotificationsReachEveryDestinationInConnectionOrder) {
  Log log;
  std::vector<Received> received;
  TestSource src("src", &log);
  TestDestination a("a", &log, &received), b("b", &log, &received), c("c", &log, &received);
  // Connected as b, a, c, so that the order of delivery cannot be mistaken for the order of
  // construction.
  ASSERT_TRUE(Ok(PlavexDataConnect(&src, &b)));
  ASSERT_TRUE(Ok(PlavexDataConnect(&src, &a)));
  ASSERT_TRUE(Ok(PlavexDataConnect(&src, &c)));
  b.failNotify = true;  // a failing destination does not stop the others

  CPlavexRect changed(1, 2, 3, 4);
  // The first destination, b, fails, but a and c are still served. The error comes back only after
  // that and is checked below.
  IPlavexError* err = PlavexSendDataNotification(&src, IPlavexDataDestination::kNotifyData, &changed);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].destination, "b");
  EXPECT_EQ(received[1].destination, "a");
  EXPECT_EQ(received[2].destination, "c");
  for (const Received& r : received) {
    EXPECT_EQ(r.source, &src);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.data, &changed);
  }
  EXPECT_TRUE(Fails(err, 1003));

  received.clear();
  IPlavexDataDestination::ChangeSize size = {10, 10, 20, 5};
  ASSERT_TRUE(Ok(PlavexDataDisconnect(&src, &b)));
  ASSERT_TRUE(Ok(PlavexSendDataNotification(&src, IPlavexDataDestination::kNotifySize, &size)));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].destination, "a");
  EXPECT_EQ(static_cast<IPlavexDataDestination::ChangeSize*>(received[0].data)->newWidth, 20);
  // The code is passed on as it is, even a negative one that the framework has no meaning for, and
  // the data pointer can be of another type than with the codes above.
  ASSERT_TRUE(Ok(PlavexSendDataNotification(&src, -2100, &src)));  // filter-defined code
  EXPECT_EQ(received.back().code, -2100);
}

TEST(Graph, EnumerationsListSourcesAndDestinationsInOrder) {
  TestSource s1("s1", nullptr), s2("s2", nullptr);
  TestDestination d1("d1", nullptr), d2("d2", nullptr);
  // Connecting s2 before s1 shows that the lists follow the order of connection.
  ASSERT_TRUE(Ok(PlavexDataConnect(&s2, &d1)));
  ASSERT_TRUE(Ok(PlavexDataConnect(&s1, &d1)));
  ASSERT_TRUE(Ok(PlavexDataConnect(&s1, &d2)));
  ASSERT_EQ(PlavexGetDataSourceCount(&d1), 2);
  EXPECT_EQ(PlavexGetDataSource(&d1, 0), &s2);
  EXPECT_EQ(PlavexGetDataSource(&d1, 1), &s1);
  EXPECT_EQ(PlavexGetDataSource(&d1, 2), nullptr);
  // There is room for three but only two sources: the first two places are filled and the last
  // keeps its null.
  const IPlavexDataSource* sources[3] = {nullptr, nullptr, nullptr};
  ASSERT_TRUE(Ok(PlavexGetDataSources(&d1, sources, 3)));
  EXPECT_EQ(sources[0], &s2);
  EXPECT_EQ(sources[1], &s1);
  EXPECT_EQ(sources[2], nullptr);
  ASSERT_EQ(PlavexGetDataDestinationCount(&s1), 2);
  IPlavexDataDestination* dests[2] = {nullptr, nullptr};
  ASSERT_TRUE(Ok(PlavexGetDataDestinations(&s1, dests, 2)));
  EXPECT_EQ(dests[0], &d1);
  EXPECT_EQ(dests[1], &d2);
  EXPECT_EQ(PlavexGetDataDestination(&s1, 1), &d2);
  EXPECT_EQ(PlavexGetDataDestinationCount(&s2), 1);
  EXPECT_TRUE(Fails(PlavexGetDataSources(&d1, nullptr, 2), 1014));
  ASSERT_TRUE(Ok(PlavexDataDisconnect(&s2, &d1)));
  ASSERT_TRUE(Ok(PlavexDataDisconnect(&s1, &d1)));
  ASSERT_TRUE(Ok(PlavexDataDisconnect(&s1, &d2)));
}

TEST(Graph, AFiltersTwoSidesAreDifferentKeys) {
  TestSource src("src", nullptr);
  TestFilter filter(PLAVEX_FOURCC('t', 'e', 's', 't'), 0);
  TestDestination dst("dst", nullptr);
  IPlavexDataSource* out = &filter;
  IPlavexDataDestination* in = &filter;
  // A filter is a source and a destination through two base classes, whose parts lie at different
  // addresses. The graph takes each address as an object of its own, so the connections on the
  // input side and on the output side do not mix.
  ASSERT_NE(static_cast<void*>(out), static_cast<void*>(in));
  ASSERT_TRUE(Ok(PlavexDataConnect(&src, in)));
  ASSERT_TRUE(Ok(PlavexDataConnect(out, &dst)));
  EXPECT_EQ(PlavexGetDataSourceCount(in), 1);
  EXPECT_EQ(PlavexGetDataDestinationCount(out), 1);
  EXPECT_EQ(PlavexGetDataDestination(&src, 0), in);
  EXPECT_EQ(PlavexGetDataSource(&dst, 0), out);
  long width = 0;
  // The result is the 10 of TestSource plus the 0 that this filter adds.
  ASSERT_TRUE(Ok(filter.GetWidth(&width)));  // the filter finds its source in the graph
  EXPECT_EQ(width, 10);
  ASSERT_TRUE(Ok(PlavexDataDisconnect(&src, in)));
  ASSERT_TRUE(Ok(PlavexDataDisconnect(out, &dst)));
}

TEST(Graph, ADestroyedObjectLeavesTheGraph) {
  Log log;
  std::vector<Received> received;
  TestDestination dst("dst", &log, &received);
  auto src = std::make_unique<TestSource>("src", &log);
  ASSERT_TRUE(Ok(PlavexDataConnect(src.get(), &dst)));
  // Kept only to compare the address; nothing is read through it once the source is gone.
  const IPlavexDataSource* gone = src.get();
  log.clear();
  src.reset();
  // No checks are asked, since destruction cannot be refused. The destination first gets
  // notification 6 with the source's address, and then hears that the source was removed.
  EXPECT_EQ(log, (Log{"dst:Notify 6", "dst:RemovedSource"}));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].source, gone);
  EXPECT_EQ(PlavexGetDataSourceCount(&dst), 0);

  TestSource keep("keep", &log);
  auto dying = std::make_unique<TestDestination>("dying", &log);
  ASSERT_TRUE(Ok(PlavexDataConnect(&keep, dying.get())));
  log.clear();
  dying.reset();
  // In this direction the source hears only that its destination has left. There is no
  // notification, as those run from source to destination.
  EXPECT_EQ(log, (Log{"keep:RemovedDestination"}));
  EXPECT_EQ(PlavexGetDataDestinationCount(&keep), 0);
}

TEST(Graph, NullPointersAreRefused) {
  TestSource src("src", nullptr);
  TestDestination dst("dst", nullptr);
  EXPECT_TRUE(Fails(PlavexDataConnect(nullptr, &dst), 1014));
  EXPECT_TRUE(Fails(PlavexDataConnect(&src, nullptr), 1014));
  EXPECT_TRUE(Fails(PlavexDataDisconnect(nullptr, &dst), 1014));
  EXPECT_TRUE(Fails(PlavexSendDataNotification(nullptr, 0, nullptr), 1014));
  // The count is a plain number with no room for an error, so null gives 0.
  EXPECT_EQ(PlavexGetDataSourceCount(nullptr), 0);
}

}  // namespace
