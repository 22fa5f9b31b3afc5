/* Trapeze fuzzy core: defuzzification. A defuzzification file gives the trapezoid of every
 * symbol of one registered partition; six methods turn one grade per symbol into a crisp
 * value. */
#pragma once
#include <cstdio>

#include "Partition.h"
#include "Reporter.h"

/* Shape figures of one trapezoid of height 1, computed once at start. */
struct TermAttributes {
  double area;         /* ((d - a) + c - b) / 2 */
  double centroid;     /* abscissa of the centre of the area */
  double kernelCentre; /* (b + c) / 2 */
};

/* The method codes, in the order of TabDefuzzMethod. */
enum DefuzzMethod {
  KernelCentres = 0,
  AreaCentroids = 1,
  SmallestOfMaxima = 2,
  LargestOfMaxima = 3,
  MeanOfMaxima = 4,
  CentreOfGravity = 5,
};

/* The abscissae of a term's grades above 0 on the grid of CentreOfGravity. */
struct SampledSupport {
  int first; /* first abscissa of grade above 0 */
  int end;   /* one past the last; first when there is none */
};

/* The grid of CentreOfGravity with every term's grade on it, laid out once at start since
 * none of it depends on the grades being defuzzified. Empty when not laid out (other
 * methods, a grid too large, or no memory for it): CentreOfGravity then grades as it goes. */
struct CentreSamples {
  int pointCount;           /* abscissae sampled */
  double* abscissae;        /* pointCount abscissae in sampling order */
  double* grades;           /* termCount rows of pointCount: each abscissa's grade in each term */
  SampledSupport* supports; /* termCount supports */
  double* clipped;          /* pointCount: a step's clipped and aggregated grades (work space) */
};

struct Defuzzifier {
  FILE* file;                 /* the defuzzification file, open until its terms are read */
  int referenceIndex;         /* the registered partition the file must match; -1 until read */
  int method;                 /* DefuzzMethod code, checked only by Defuzzify */
  double minAbscissa;         /* smallest a over the terms */
  double maxAbscissa;         /* largest d over the terms */
  double numberOfPoints;      /* sampling points of CentreOfGravity, as the caller gave them */
  double step;                /* (maxAbscissa - minAbscissa) / (numberOfPoints - 1) */
  int termCount;              /* symbols announced by the header */
  LinguisticTerm* terms;      /* term i goes with registered name i; none until read */
  TermAttributes* attributes; /* parallel to terms; none until InitAttributes */
  CentreSamples samples;      /* CentreOfGravity's grid, from InitAttributes; may stay empty */
};

/* A defuzzifier with its file open and nothing read. */
Defuzzifier OpenedDefuzzifier(FILE* file);

/* The DefuzzMethod code of a method value as the blocks read it: truncated toward zero
 * (TruncateCode), NaN giving -1, no method. */
int DefuzzMethodCode(double methodValue);

/* Reads the symbol count and keeps the method value's DefuzzMethodCode; on failure
 * closes the file, reports and leaves the method unset. */
bool ReadDefuzzHeader(Defuzzifier& defuzzifier, double methodValue, const Reporter& reporter);

/* Reads the records, storing each at the slot of its name in the entry at referenceIndex,
 * and closes the file on every path; false after reporting the first failure. */
bool ReadDefuzzTerms(Defuzzifier& defuzzifier, const TabReference* table, int referenceIndex,
                     const Reporter& reporter);

/* Computes the sampling range and step and the attributes of every term; false after
 * reporting a number of points that cannot be used, or a failed allocation. */
bool InitAttributes(Defuzzifier& defuzzifier, double numberOfPoints, const Reporter& reporter);

/* The crisp value of the grades (grade i behind grades[i]) by the defuzzifier's method;
 * 0.0 after reporting an unknown method or grades that give nothing to average. */
double Defuzzify(const Defuzzifier& defuzzifier, const double* const* grades, const Reporter& reporter);

/* The cut of a term at a level: left = a + level (b - a), right = d + level (c - d). */
void AlphaCut(const LinguisticTerm& term, double level, double* left, double* right);

/* Closes the file if it is still open and frees the terms and attributes. */
void ReleaseDefuzzifier(Defuzzifier& defuzzifier);
