// The TADA Bayes factor of one gene: per class of variants, the evidence of
// its de novo count against the mutation rate, and of its inherited or
// case/control counts against the counts of a gene without risk; the gene's
// factor is the product over the classes. All factors are natural logs, so
// that a gene with many de novo calls does not overflow.
#pragma once
#include <string>

#include <gsl/gsl_integration.h>

// The prior of one class (one line of the hyperparameter file).
struct TadaClassPrior {
    std::string name;          // the class C of the columns dn.C, case.C, ctrl.C
    double mu_frac = 0;        // its share of the gene's mutation rate
    double gamma_mean_dn = 0;  // mean relative risk of de novo variants in a risk gene
    double beta_dn = 0;        // its dispersion: gamma ~ Gamma(gamma_mean * beta, beta)
    double gamma_mean_cc = 0;  // mean relative risk of inherited variants
    double beta_cc = 0;
    double rho1 = 0, nu1 = 0;  // frequency q ~ Gamma(rho, nu) (shape, rate) in a risk gene
    double rho0 = 0, nu0 = 0;  // and in a gene without risk
};

// The sizes behind the counts: trios for the de novo counts, cases (or
// transmitting parents) and controls (or untransmitted haplotypes).
struct TadaSizes {
    double n_dn = 0;
    double n_case = 0;
    double n_ctrl = 0;
};

// One class's counts in one gene.
struct TadaCounts {
    double dn = 0;
    double cases = 0;
    double ctrls = 0;
};

// The log factors of one class in one gene.
struct TadaClassBF {
    double log_dn = 0;
    double log_cc = 0;
};

// The quadrature's workspace, made once per table, not per gene.
struct TadaWork {
    gsl_integration_workspace* ws = nullptr;
    TadaWork();
    ~TadaWork();
    TadaWork(const TadaWork&) = delete;
    TadaWork& operator=(const TadaWork&) = delete;
};

// log NB(k; size n, prob p) with p = s / (s + t), s, t > 0 (t = 0 only with
// k = 0): the logs of p and 1 - p without cancellation.
double log_nb(double k, double n, double s, double t);
// log Pois(k; m).
double log_poisson(double k, double m);

// log BF_dn = log NB(x; gamma_mean beta, beta / (beta + 2 N mu)) - log Pois(x; 2 N mu),
// mu the class's rate (the gene's rate times mu_frac).
double tada_log_bf_dn(double x, double n_dn, double mu, const TadaClassPrior& c);

// log BF_cc: the control count under the two priors of q, times the case
// count integrated over q in [1e-8, 0.1] against its count without risk.
// False when the quadrature fails (log_bf is then not set).
bool tada_log_bf_cc(double x_case, double x_ctrl, double n_case, double n_ctrl,
                    const TadaClassPrior& c, TadaWork& work, double& log_bf);
