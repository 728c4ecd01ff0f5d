// A small run's files for the whole-program and browser tests of
// orvane-report. The p_scaled median is 0.05, so its inflation factor is
// qchisq(0.95, 1) / qchisq(0.5, 1) = 8.444; the three defined p_kurtosis
// values are 0.5, so that factor is 1.000. p_empirical are multiples of
// 1/1001 (1000 resamples). One name is markup, to be shown as text.
#pragma once
#include <string>

inline const std::string fixture_result_name = "res_0.010000_0.050000_0.txt";
inline const std::string fixture_result =
    "GENE_A 1 4 12.500000 9.000000 -nan -3.200000 3.000000e-01 NA 3.006993e-01\n"
    "TOPGENE 5 8 60.000000 4.000000 41.000000 40.000000 1.000000e-08 5.000000e-01 "
    "9.990010e-04\n"
    "GENE_C 9 12 20.000000 11.000000 38.000000 37.500000 5.000000e-02 5.000000e-01 "
    "4.995005e-02\n"
    "<i>x</i> 13 16 30.000000 15.000000 inf 2.000000 1.000000e-02 NA 1.098901e-02\n"
    "GENE_E 17 20 3.000000 8.000000 30.000000 31.000000 9.000000e-01 5.000000e-01 "
    "9.000999e-01\n";

inline const std::string fixture_mendel_name = "men_0.010000_0.050000_0.txt";
inline std::string fixture_mendel()
{
    std::string s;
    for (int q = 1; q <= 20; ++q) {
        const int errors = q == 3 ? 12 : q == 14 ? 6 : q % 5 == 0 ? 1 : 0;
        char line[96];
        std::snprintf(line, sizeof line, "For marker %d there are %d (%f) mendel errors\n", q,
                      errors, errors / 100.0);
        s += line;
    }
    return s;
}

inline std::string fixture_variants()
{
    std::string s = "#number CHROM POS ID REF ALT counted_allele\n";
    for (int q = 1; q <= 20; ++q) {
        char line[96];
        std::snprintf(line, sizeof line, "%d %s %d rs%d A G G\n", q, q <= 10 ? "chr1" : "chr2",
                      1000 * q + 17, q);
        s += line;
    }
    return s;
}

// The table of the same run (orvane --table), with two skipped regions
// between the tested ones; positions as fixture_variants gives them.
inline const std::string fixture_table_name = "table.txt";
inline std::string fixture_table()
{
    const char* const head =
        "region\tfirst\tlast\tchrom\tstart\tend\tn_variants\tn_selected\tn_informative_trios\t"
        "selected_mac\tstatus\tq_obs\tscaled_stat\tscaled_df\tkurtosis_stat\tkurtosis_df\t"
        "p_scaled\tp_kurtosis\tp_empirical\tn_resamples\n";
    // q_obs, the result file's statistic and scale columns (NA where it has
    // no finite value), the p-values left out.
    auto tail = [](const char* scales) {
        return std::string("\t1\t") + scales + "\tNA\tNA\tNA\t1000\n";
    };
    const char* const none = "\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\t0\n";
    return std::string(head) + "GENE_A\t1\t4\tchr1\t1017\t4017\t4\t4\t20\t9\ttested" +
           tail("12.500000\t9.000000\tNA\t-3.200000") +
           "SKIP1\t2\t2\tchr1\t2017\t2017\t1\t0\tNA\t0\tskipped:few_selected" + none +
           "TOPGENE\t5\t8\tchr1\t5017\t8017\t4\t3\t31\t12\ttested" +
           tail("60.000000\t4.000000\t41.000000\t40.000000") +
           "GENE_C\t9\t12\tchr1\t9017\tNA\t4\t4\t18\t7\ttested" +
           tail("20.000000\t11.000000\t38.000000\t37.500000") +
           "REV\t6\t3\tchr1\t6017\t3017\t0\t0\tNA\t0\tskipped:no_variants" + none +
           "<i>x</i>\t13\t16\tchr2\t13017\t16017\t4\t2\t7\t2\ttested" +
           tail("30.000000\t15.000000\tNA\t2.000000") +
           "GENE_E\t17\t20\tchr2\t17017\t20017\t4\t4\t25\t11\ttested" +
           tail("3.000000\t8.000000\t30.000000\t31.000000");
}

// The tests.tsv of a run of many tests (one mask, one bin, three
// statistics), in the engine's columns. Of the three tested regions p_acat
// has median 0.05 (inflation factor 8.444) and p_minp median 0.5 (1.000).
// TOPGENE's burden and skato tie at the smallest p_test: burden, the first,
// drove it. SKIPPED had no test tested; one name is markup.
inline std::string fixture_tests_line(const std::string& region, int first, int last,
                                      const std::string& stat, const std::string& status,
                                      const std::string& p_test, const std::string& acat = "NA",
                                      const std::string& minp = "NA")
{
    const bool omnibus = stat == "omnibus";
    const bool tested = status == "tested";
    std::string s = region + "\t" + std::to_string(first) + "\t" + std::to_string(last) + "\t" +
                    region + (omnibus ? "" : ".M1.0.01") + "\t" + stat + "\t" + status + "\t";
    s += omnibus ? "NA\tNA\tNA\t" : tested ? "4\t20\t9\t" : "1\tNA\t2\t";
    for (int k = 0; k < 7; ++k)   // q_obs to p_kurtosis
        s += tested && !omnibus ? "1.5\t" : "NA\t";
    s += tested && !omnibus ? "0.5\t" : "NA\t";   // p_empirical
    return s + p_test + "\t" + (stat == "skato" && tested ? "0.25" : "NA") + "\t" + acat + "\t" +
           minp + "\n";
}

inline std::string fixture_tests()
{
    auto block = [](const std::string& g, int first, int last, const char* status,
                    const std::string& vc, const std::string& burden, const std::string& skato,
                    const std::string& acat, const std::string& minp) {
        return fixture_tests_line(g, first, last, "vc", status, vc) +
               fixture_tests_line(g, first, last, "burden", status, burden) +
               fixture_tests_line(g, first, last, "skato", status, skato) +
               fixture_tests_line(g, first, last, "omnibus", status, "NA", acat, minp);
    };
    return std::string("region\tfirst\tlast\ttest\tstatistic\tstatus\tn_selected\t"
                       "n_informative_trios\tselected_mac\tq_obs\tscaled_stat\tscaled_df\t"
                       "kurtosis_stat\tkurtosis_df\tp_scaled\tp_kurtosis\tp_empirical\tp_test\t"
                       "rho\tp_acat\tp_minp\n") +
           block("<i>x</i>", 1, 4, "tested", "3.000000e-01", "NA", "4.000000e-02",
                 "5.000000e-02", "5.000000e-01") +
           block("TOPGENE", 5, 8, "tested", "1.000000e-03", "2.000000e-07", "2.000000e-07",
                 "1.000000e-06", "1.000000e-03") +
           block("SKIPPED", 9, 12, "skipped:few_selected", "NA", "NA", "NA", "NA", "NA") +
           block("GENE_D", 13, 16, "tested", "6.000000e-01", "7.000000e-01", "6.500000e-01",
                 "9.000000e-01", "7.000000e-01");
}
