#include "vek/security/principal.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace vek::security {
namespace {

std::vector<std::string> tag_texts(const Principal& p) {
  std::vector<std::string> out;
  for (const types::SharedText& t : p.tags()) out.emplace_back(t.view());
  return out;
}

TEST(PrincipalPool, SameTagSetInAnyOrderWithRepeatsIsOnePrincipal) {
  PrincipalPool pool;
  const Principal first = pool.make_principal({"b", "a", "a"});
  EXPECT_EQ(tag_texts(first), (std::vector<std::string>{"a", "b"}));
  const Principal second = pool.make_principal({"a", "b"});
  EXPECT_TRUE(second.shares_list_with(first));
  EXPECT_EQ(first.joined_tags(), "a,b");

  // Byte-wise: a prefix sorts first, case matters.
  const Principal mixed = pool.make_principal({"ab", "a", "B"});
  EXPECT_EQ(tag_texts(mixed), (std::vector<std::string>{"B", "a", "ab"}));
  EXPECT_FALSE(pool.make_principal({"A", "b"}).shares_list_with(first));
}

TEST(PrincipalPool, AnonymousPrincipalHasNoTagsAndIsShared) {
  PrincipalPool pool;
  const Principal anon = pool.anonymous_principal();
  EXPECT_TRUE(anon.is_anonymous());
  EXPECT_TRUE(anon.tags().empty());
  EXPECT_EQ(anon.joined_tags(), "");
  EXPECT_TRUE(pool.anonymous_principal().shares_list_with(anon));
  EXPECT_TRUE(pool.make_principal({}).shares_list_with(anon));
}

TEST(PrincipalPool, DroppedPrincipalIsMadeAgainWithTheSameTags) {
  PrincipalPool pool;
  { const Principal once = pool.make_principal({"x"}); }
  const Principal again = pool.make_principal({"x"});
  EXPECT_EQ(tag_texts(again), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(pool.make_principal({"x"}).shares_list_with(again));
}

TEST(PrincipalPool, ConcurrentInterningSharesTheHeldPrincipal) {
  PrincipalPool pool;
  const Principal held = pool.make_principal({"editor", "viewer"});
  std::vector<std::thread> threads;
  std::vector<int> shared(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const Principal p = pool.make_principal({t % 2 ? "viewer" : "editor", t % 2 ? "editor" : "viewer"});
        shared[static_cast<std::size_t>(t)] += p.shares_list_with(held) ? 1 : 0;
        pool.make_principal({"thread", std::to_string(i)});
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int n : shared) EXPECT_EQ(n, 200);
}

TEST(NonOwnerTag, OneProcessWideText) {
  EXPECT_EQ(non_owner_tag().view(), "vek:non-owner");
  EXPECT_EQ(&non_owner_tag(), &non_owner_tag());
}

}  // namespace
}  // namespace vek::security
