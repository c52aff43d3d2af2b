// The filter container: order, search, input and notifications.
#include <gtest/gtest.h>

#include <memory>

#include "PlavexTestUtil.h"
#include "plavex/PlavexColorSpace.h"

using plavextest::Fails;
using plavextest::Ok;
using plavextest::Received;
using plavextest::TestDestination;
using plavextest::TestFilter;

namespace {

constexpr long kScal = PLAVEX_FOURCC('s', 'c', 'a', 'l');
constexpr long kXfrm = PLAVEX_FOURCC('x', 'f', 'r', 'm');
constexpr long kUsm = PLAVEX_FOURCC('u', 's', 'm', ' ');

// Every test starts with an empty container and a grey image of 37 x 23, not yet connected. Tests
// follow the chain by its width: each TestFilter adds its second constructor argument to the width
// of its source, so 37 with filters of 100 and 3 gives 140.
class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Ok(IPlavexManager::CreateManagerWithTileSize(&m_manager, PlavexFile(), 0, 16)));
    ASSERT_TRUE(Ok(m_manager->CreateContainer(&m_container)));
    ASSERT_TRUE(Ok(m_manager->CreateImage(&m_image, 0)));
    ASSERT_TRUE(Ok(m_image->SetColorSpace(plavex::kCsGrey8)));
    ASSERT_TRUE(Ok(m_image->SetSize(37, 23)));
  }
  void TearDown() override {
    // Tests that release the container themselves set the pointer to null, so that it is not
    // released twice here.
    if (m_container) m_container->Release();
    if (m_image) m_image->Destroy();
    m_manager->Release();
  }
  long Width() {
    long w = -1;
    EXPECT_TRUE(Ok(m_container->GetWidth(&w)));
    return w;
  }
  std::vector<IPlavexFilter*> Order() {
    std::vector<IPlavexFilter*> v;
    for (long i = 0; i < m_container->GetFilterCount(); ++i) v.push_back(m_container->GetFilter(i));
    return v;
  }

  IPlavexManager* m_manager = nullptr;
  IPlavexFilterContainer* m_container = nullptr;
  IPlavexImage* m_image = nullptr;
};

TEST_F(ContainerTest, EmptyContainerPresentsItsInput) {
  // With no input the answer is 1003, though the pointer is null as well: the missing source is
  // noticed first.
  EXPECT_TRUE(Fails(m_container->GetWidth(nullptr), 1003));  // nothing to present yet
  ASSERT_TRUE(Ok(PlavexDataConnect(m_image, m_container)));
  EXPECT_EQ(m_container->GetInput(), m_image);
  EXPECT_EQ(Width(), 37);
  long ts = 0;
  ASSERT_TRUE(Ok(m_container->GetTileSize(&ts)));
  EXPECT_EQ(ts, 16);
  EXPECT_EQ(m_container->GetFilterCode(), IPlavexFilterContainer::kFilterCode);
}

TEST_F(ContainerTest, FiltersAreChainedInOrderAndTheLastIsPresented) {
  // The amounts 100, 20 and 3 differ so that a total shows which filters took part. As locals, the
  // filters are destroyed before TearDown releases the container, and a destroyed filter leaves
  // the container by itself.
  TestFilter scale(kScal, 100), xfrm(kXfrm, 20), usm(kUsm, 3);
  ASSERT_TRUE(Ok(m_container->AppendFilter(&scale)));
  ASSERT_TRUE(Ok(m_container->AppendFilter(&usm, -1)));
  // An index puts the new filter before the one now at that place, while -1 means the end.
  ASSERT_TRUE(Ok(m_container->AppendFilter(&xfrm, 1)));  // between the two
  EXPECT_EQ(Order(), (std::vector<IPlavexFilter*>{&scale, &xfrm, &usm}));
  ASSERT_TRUE(Ok(PlavexDataConnect(m_image, m_container)));
  EXPECT_EQ(Width(), 37 + 100 + 20 + 3);
  EXPECT_EQ(PlavexGetDataSource(static_cast<IPlavexDataDestination*>(&scale), 0), m_image);
  EXPECT_EQ(PlavexGetDataSource(static_cast<IPlavexDataDestination*>(&xfrm), 0), &scale);
  EXPECT_EQ(PlavexGetDataSource(static_cast<IPlavexDataDestination*>(&usm), 0), &xfrm);
  // Tiles come through the chain from the input.
  void* data = nullptr;
  ASSERT_TRUE(Ok(m_container->LockTile(&data, 2, 1, nullptr)));
  EXPECT_NE(data, nullptr);
  ASSERT_TRUE(Ok(m_container->UnlockTile(2, 1)));
  // Points map through every filter, and back.
  long x = 5, y = 0;
  // Each filter shifts x by its amount: 5 + 100 + 20 + 3 = 128. The way back takes the same
  // amounts off again.
  ASSERT_TRUE(Ok(m_container->FilterPoint(&x, &y, nullptr, 0)));
  EXPECT_EQ(x, 128);
  ASSERT_TRUE(Ok(m_container->DefilterPoint(&x, &y, nullptr, 0)));
  EXPECT_EQ(x, 5);
  // Disabled, the container shows its input.
  ASSERT_TRUE(Ok(m_container->Enable(false, false)));
  EXPECT_EQ(Width(), 37);
  ASSERT_TRUE(Ok(m_container->Enable(true, false)));

  // Taking out the middle filter has to close the gap: the third is joined to the first, and the
  // removed one keeps no source.
  ASSERT_TRUE(Ok(m_container->RemoveFilter(1)));
  EXPECT_EQ(Order(), (std::vector<IPlavexFilter*>{&scale, &usm}));
  EXPECT_EQ(PlavexGetDataSource(static_cast<IPlavexDataDestination*>(&usm), 0), &scale);
  EXPECT_EQ(PlavexGetDataSourceCount(static_cast<IPlavexDataDestination*>(&xfrm)), 0);
  EXPECT_EQ(Width(), 37 + 100 + 3);
}

TEST_F(ContainerTest, SearchByCodeFromAnIndexAndIndexOfAFilter) {
  TestFilter usm1(kUsm, 0), scale(kScal, 0), usm2(kUsm, 0), usm3(kUsm, 0);
  for (IPlavexFilter* f : std::vector<IPlavexFilter*>{&usm1, &scale, &usm2, &usm3})
    ASSERT_TRUE(Ok(m_container->AppendFilter(f, -1)));
  // Count the 'usm ' filters by searching on from after each hit.
  std::vector<long> hits;
  long index = -1;
  for (long from = 0;; from = index + 1) {
    // A search without a hit is no error: it succeeds and sets the index to -1, which ends the
    // loop. After the hit at 3 the search starts at 4, one past the last filter, so that start has
    // to be accepted too.
    ASSERT_TRUE(Ok(m_container->FindFilter(kUsm, from, &index)));
    if (index < 0) break;
    hits.push_back(index);
  }
  EXPECT_EQ(hits, (std::vector<long>{0, 2, 3}));
  ASSERT_TRUE(Ok(m_container->FindFilter(kXfrm, 0, &index)));
  EXPECT_EQ(index, -1);
  ASSERT_TRUE(Ok(m_container->GetFilterIndex(&usm2, &index)));
  EXPECT_EQ(index, 2);
  TestFilter stranger(kUsm, 0);
  // The stranger has the same code as three filters in the container and still gives -1, since
  // this lookup goes by the object and not by its code.
  ASSERT_TRUE(Ok(m_container->GetFilterIndex(&stranger, &index)));
  EXPECT_EQ(index, -1);
}

TEST_F(ContainerTest, SetInputReplacesTheInput) {
  TestFilter f(kScal, 1);
  ASSERT_TRUE(Ok(m_container->AppendFilter(&f)));
  ASSERT_TRUE(Ok(m_container->SetInput(0, m_image)));
  EXPECT_EQ(Width(), 38);
  IPlavexImage* other = nullptr;
  ASSERT_TRUE(Ok(m_manager->CreateImage(&other, 0)));
  ASSERT_TRUE(Ok(other->SetColorSpace(plavex::kCsGrey8)));
  ASSERT_TRUE(Ok(other->SetSize(50, 5)));
  // There is a single input, at index 0, so a second SetInput replaces the first and must break
  // the old connection as well.
  ASSERT_TRUE(Ok(m_container->SetInput(0, other)));
  EXPECT_EQ(m_container->GetInput(), other);
  EXPECT_EQ(Width(), 51);
  EXPECT_EQ(PlavexGetDataDestinationCount(m_image), 0);  // the old input is let go
  // Connecting a source makes it the input as well.
  ASSERT_TRUE(Ok(PlavexDataConnect(m_image, m_container)));
  EXPECT_EQ(m_container->GetInput(), m_image);
  EXPECT_EQ(PlavexGetDataDestinationCount(other), 0);
  EXPECT_EQ(Width(), 38);
  ASSERT_TRUE(Ok(m_container->SetInput(0, nullptr)));
  EXPECT_EQ(m_container->GetInput(), nullptr);
  EXPECT_TRUE(Fails(m_container->SetInput(1, other), 1014));
  other->Destroy();
}

TEST_F(ContainerTest, NotificationsOfTheChainReachTheContainersDestinations) {
  std::vector<Received> received;
  // Filters and host write to one list, so its order is the order in which the notification
  // reached them.
  TestFilter a(kScal, 0, &received), b(kXfrm, 0, &received);
  TestDestination host("host", nullptr, &received);
  ASSERT_TRUE(Ok(m_container->AppendFilter(&a)));
  ASSERT_TRUE(Ok(m_container->AppendFilter(&b)));
  ASSERT_TRUE(Ok(PlavexDataConnect(m_image, m_container)));
  ASSERT_TRUE(Ok(PlavexDataConnect(m_container, &host)));
  CPlavexRect r(1, 1, 5, 5);
  ASSERT_TRUE(Ok(PlavexSendDataNotification(m_image, 0, &r)));
  // The path is image, a, b, container, host, which gives three records. The container passes on
  // what its last filter sends under its own name, so the host sees the container as the source
  // and not b. The pointer to the rectangle arrives unchanged.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].source, m_image);
  EXPECT_EQ(received[1].source, &a);
  EXPECT_EQ(received[2].destination, "host");
  EXPECT_EQ(received[2].source, m_container);
  EXPECT_EQ(received[2].data, &r);
  ASSERT_TRUE(Ok(PlavexDataDisconnect(m_container, &host)));
}

TEST_F(ContainerTest, ADestroyedFilterLeavesTheContainer) {
  auto a = std::make_unique<TestFilter>(kScal, 100);
  auto b = std::make_unique<TestFilter>(kXfrm, 20);
  auto c = std::make_unique<TestFilter>(kUsm, 3);
  ASSERT_TRUE(Ok(m_container->AppendFilter(a.get())));
  ASSERT_TRUE(Ok(m_container->AppendFilter(b.get())));
  ASSERT_TRUE(Ok(m_container->AppendFilter(c.get())));
  ASSERT_TRUE(Ok(PlavexDataConnect(m_image, m_container)));
  // A filter destroyed in the middle closes the gap just as RemoveFilter does, so c now reads from
  // a.
  b.reset();
  EXPECT_EQ(m_container->GetFilterCount(), 2);
  EXPECT_EQ(PlavexGetDataSource(static_cast<IPlavexDataDestination*>(c.get()), 0), a.get());
  EXPECT_EQ(Width(), 37 + 100 + 3);
  c.reset();  // the last one
  EXPECT_EQ(Width(), 37 + 100);
  // Filters deleted first, the container released afterwards.
  a.reset();
  EXPECT_EQ(m_container->GetFilterCount(), 0);
  EXPECT_EQ(Width(), 37);
  m_container->Release();
  m_container = nullptr;
  EXPECT_EQ(PlavexGetDataDestinationCount(m_image), 0);
}

TEST_F(ContainerTest, ReleaseUnlinksLiveFilters) {
  TestFilter a(kScal, 0), b(kXfrm, 0);
  ASSERT_TRUE(Ok(m_container->AppendFilter(&a)));
  ASSERT_TRUE(Ok(m_container->AppendFilter(&b)));
  ASSERT_TRUE(Ok(PlavexDataConnect(m_image, m_container)));
  // Here the container goes first and its filters live on. It does not own them, but it must undo
  // the connections of the chain, or a filter would still point at a neighbour or at the image.
  m_container->Release();
  m_container = nullptr;
  EXPECT_EQ(PlavexGetDataSourceCount(static_cast<IPlavexDataDestination*>(&a)), 0);
  EXPECT_EQ(PlavexGetDataSourceCount(static_cast<IPlavexDataDestination*>(&b)), 0);
  EXPECT_EQ(PlavexGetDataDestinationCount(&b), 0);
  EXPECT_EQ(PlavexGetDataDestinationCount(m_image), 0);
}

TEST_F(ContainerTest, BadRequestsAreRefused) {
  TestFilter a(kScal, 0);
  EXPECT_TRUE(Fails(m_container->AppendFilter(nullptr, -1), 1014));
  // Position 1 in an empty container would leave a gap at 0.
  EXPECT_TRUE(Fails(m_container->AppendFilter(&a, 1), 1014));  // past the end
  EXPECT_TRUE(Fails(m_container->AppendFilter(&a, -2), 1014));
  // The container is a filter too; placed inside itself, it would become its own source.
  EXPECT_TRUE(Fails(m_container->AppendFilter(m_container, -1), 1014));
  ASSERT_TRUE(Ok(m_container->AppendFilter(&a)));
  EXPECT_TRUE(Fails(m_container->AppendFilter(&a), 1014));  // only once
  EXPECT_TRUE(Fails(m_container->RemoveFilter(1), 1014));
  EXPECT_TRUE(Fails(m_container->RemoveFilter(-1), 1014));
  EXPECT_TRUE(Fails(m_container->FindFilter(kScal, 0, nullptr), 1014));
  EXPECT_TRUE(Fails(m_container->GetFilterIndex(&a, nullptr), 1014));
  // GetFilter returns the pointer itself and has no way to hand back an error, so an index out of
  // range yields null.
  EXPECT_EQ(m_container->GetFilter(5), nullptr);
  EXPECT_TRUE(Fails(m_manager->CreateContainer(nullptr), 1014));
}

}  // namespace
