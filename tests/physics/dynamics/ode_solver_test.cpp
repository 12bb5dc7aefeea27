/*
 * Steps the Euler and RK45 solvers once over a tiny system with a known answer and checks the
 * result and the number of derivative evaluations. The caller supplies the derivative at the start
 * of the step, so a solver calls the system only for further stages. Exponential stands in for the
 * system and keeps its state nowhere but in the vectors passed to it.
 */
#include "physics/dynamics/ode_solver.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// dy/dt = y, or a constant when one is given; counts its evaluations.
class Exponential : public Phys::Differentiable {
 public:
  explicit Exponential(bool constant = false, float c = 0.0f) : m_constant(constant), m_c(c) {}
  void getArrayFromState(Phys::VectorN&) const override {}
  void setStateFromArray(const Phys::VectorN&) override {}
  void getDerivativeArray(float, const Phys::VectorN& state, Phys::VectorN& out) override {
    ++calls;
    // Bounded by the shorter vector, so a solver may pass work arrays of differing sizes.
    for (int i = 0; i < state.getSize() && i < out.getSize(); ++i) out[i] = m_constant ? m_c : state[i];
  }
  int calls = 0;

 private:
  bool m_constant;
  float m_c;
};

// Any type other than RK45 yields the Euler solver.
std::unique_ptr<Phys::ODESolver> makeSolver(Phys::ODESolverType type) {
  if (type == Phys::RK45) return std::make_unique<Phys::RK45ODESolver>();
  return std::make_unique<Phys::EulerODESolver>();
}

struct GrowthCase {
  Phys::ODESolverType type;
  float expected;  // y after one step of 0.1 from 1
  int evaluations;
};

TEST(PhysODESolver, OneStepOfExponentialGrowth) {
  // Euler gives 1 + 0.1 x 1 = 1.1 from the supplied derivative alone. RK45 takes that as its first
  // stage and evaluates three more, reaching e^0.1 to fourth order.
  const GrowthCase cases[] = {{Phys::EULER, 1.1f, 0}, {Phys::RK45, 1.1051708f, 3}};
  for (const GrowthCase& c : cases) {
    auto solver = makeSolver(c.type);
    EXPECT_EQ(solver->getType(), c.type);
    Exponential system;
    Phys::VectorN y(1), dydx(1), yout(1);
    y[0] = 1.0f;
    dydx[0] = 1.0f;
    solver->step(0.0f, 0.1f, y, dydx, &system, yout, 1);
    EXPECT_NEAR(yout[0], c.expected, 1e-5f) << "solver " << c.type;
    EXPECT_EQ(system.calls, c.evaluations);
    EXPECT_EQ(y[0], 1.0f);  // inputs are left alone
  }
}

TEST(PhysODESolver, ConstantDerivativeAdvancesLinearly) {
  for (Phys::ODESolverType type : {Phys::EULER, Phys::RK45}) {
    auto solver = makeSolver(type);
    Exponential system(true, 3.0f);
    Phys::VectorN y(2), dydx(2), yout(2);
    y[0] = 1.0f;
    y[1] = -2.0f;
    dydx[0] = dydx[1] = 3.0f;
    solver->step(0.0f, 0.25f, y, dydx, &system, yout, 2);
    // 1 + 0.25 x 3 = 1.75 and -2 + 0.75 = -1.25; with a constant slope both methods are exact.
    EXPECT_NEAR(yout[0], 1.75f, 1e-6f);
    EXPECT_NEAR(yout[1], -1.25f, 1e-6f);
  }
}

TEST(PhysODESolver, ZeroVariablesLeaveTheOutputButRungeKuttaStillEvaluatesThreeTimes) {
  for (Phys::ODESolverType type : {Phys::EULER, Phys::RK45}) {
    auto solver = makeSolver(type);
    Exponential system;
    Phys::VectorN y(1), dydx(1), yout(1);
    y[0] = 1.0f;
    dydx[0] = 1.0f;
    // A marker value: with a variable count of 0 it must survive, although the vectors hold one
    // element.
    yout[0] = 42.0f;
    solver->step(0.0f, 0.1f, y, dydx, &system, yout, 0);
    EXPECT_EQ(yout[0], 42.0f);
    EXPECT_EQ(system.calls, type == Phys::RK45 ? 3 : 0);
  }
}

}  // namespace
